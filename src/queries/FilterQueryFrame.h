#pragma once

#include "QueryFrame.h"

#include <QHash>
#include <QList>
#include <QVariantList>
#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QLineEdit;
class QRadioButton;

namespace storeroom {

// A statement with its bound values.
struct BoundSql {
    QString sql;
    QVariantList params;
    void add(const QString &fragment, const QVariantList &values = {})
    {
        sql += fragment;
        params += values;
    }
};

// The pick button beside a code box; Number boxes hold a number (0: none).
enum class PickKind { None, Depart, Employee, Provider, QumKind, Number, Dish };

// What the bill and master-data queries share: the condition boxes a screen
// declares, the statement built from them with bound values only, the result
// grid with its layout, field properties and footer, and opening the record
// of a row in its own window. A screen only describes itself in its constructor.
class TFilterQueryFrm : public TBaseQueryFrm {
    Q_OBJECT
public:
    struct Setup {
        QString objectName;
        QString caption;
        QString waitText;
        QString detailModule;     // "StockMgr.bpl;TFmStockIn"
        QString select;           // ends with "where 1=1"
        QString detailTable;      // lines searched by the goods boxes; empty: none
        QString alias = QStringLiteral("s");
        QStringList storeColumns; // a limited operator sees a bill when one of these is his
        QString layoutName;
        QString fieldTable;       // field properties giving the captions
        QStringList footerFields;
        QList<int> footerKinds;
        bool formatAmount = true; // GoodsAmt to the amount decimals
        QString orderBy;
        QString keyField = QStringLiteral("BillNo"); // what the record's window locates
        bool guardEmpty = true;                      // details refused on an empty result
        QString footerCaption = QStringLiteral("合计:"); // the text footer's words
        QList<QPair<QString, QString>> captions = {};    // the screen's own column captions (field, caption)
    };

    // The statement of the boxes as they stand.
    BoundSql buildQuery() const;
    // Closes, rebuilds and reopens the result; false after the error box.
    bool runQuery();
    // The check box, drop-down or date of a column; null when there is none.
    QWidget *filterWidget(const QString &column) const { return widgets_.value(column.toLower()); }
    // The code box of a header column ("s.BillNo"), null when the member has none.
    QLineEdit *codeBox(const QString &column) const;
    QLineEdit *nameBox(const QString &column) const;
    // Goods codes of the goods box: surrounding commas dropped, blanks skipped.
    static QStringList goodsCodes(const QString &text);

    const Setup &setup() const { return setup_; }

    QCheckBox *ChkDate1 = nullptr;
    QCheckBox *ChkDate2 = nullptr;
    QDateEdit *DtpDate1 = nullptr;
    QDateEdit *DtpDate2 = nullptr;
    QRadioButton *RbAll = nullptr;
    QRadioButton *RbAudited = nullptr;
    QRadioButton *RbUnaudited = nullptr;
    QLineEdit *EdKindId = nullptr;
    QLineEdit *EdKindName = nullptr;
    QLineEdit *EdPBillNo = nullptr;
    QLineEdit *EdGoodsId = nullptr;
    QComboBox *CbInoutKind = nullptr;
    TDBGridehEx *dbgQuery = nullptr;

protected:
    TFilterQueryFrm(Setup setup, QWidget *parent);
    // The words of the text footer, when not "合计:".
    void setFooterCaption(const QString &text) { setup_.footerCaption = text; }

    // The condition boxes, added in the order their conditions are joined.
    void addCodeFilter(const QString &label, const QString &column, PickKind pick = PickKind::None);
    void addDateRange(const QString &label, const QString &column);
    // Issue kinds of direction -1 (kind 32 left out), matched on column.
    void addInoutKindFilter(const QString &label, const QString &column);
    void addAuditState(const QString &column);
    void addCategoryFilter();
    // Purchase order number, as a prefix.
    void addPurchaseOrderFilter(const QString &label, const QString &column);
    void addGoodsFilter(const QString &label);
    // Text contained in any (or, with all, every) of the columns.
    void addContainsFilter(const QString &label, const QStringList &columns, bool all = false);
    // A ticked box asks for the flag column to be 1.
    void addFlagFilter(const QString &caption, const QString &column);
    // A drop-down of texts with the values they stand for; the empty first item means none.
    void addChoiceFilter(const QString &label, const QString &column, const QList<QPair<QString, QVariant>> &choices);
    // Goods whose name contains the text, among the bill's lines.
    void addGoodsNameFilter(const QString &label);
    // A ticked date means that whole day.
    void addDayFilter(const QString &label, const QString &column);
    // Radio buttons, the first ticked; each adds its own fixed condition
    // (empty: none) to the statement.
    void addRadioFilter(const QString &label, const QList<QPair<QString, QString>> &choices);

    void FormShow() override;
    void ActQueryDataExecute() override;
    void ActViewDetailExecute() override;

private:
    struct CodeBox {
        QString column;
        QLineEdit *code = nullptr;
        QLineEdit *name = nullptr;
    };
    using Part = std::function<void(BoundSql &)>;

    void place(const QString &label, QWidget *box);
    QLineEdit *newCodeRow(const QString &label, const QString &objectName, QLineEdit **name, const std::function<void()> &pick);
    void pick(CodeBox box, PickKind kind);
    void fillInoutKinds();
    void applyFieldLook();
    void fillReportVars();

    Setup setup_;
    QGridLayout *grid_ = nullptr;
    int cell_ = 0;
    QList<CodeBox> codeBoxes_;
    QList<Part> header_;
    QList<Part> detail_;
    QList<std::function<void()>> vars_;
    QHash<QString, QWidget *> widgets_;
};

} // namespace storeroom
