#pragma once

#include "FilterQueryFrame.h"

#include <QPair>

class QButtonGroup;
class QLabel;
class QTabWidget;

namespace storeroom {

struct RowSet;
struct StockFilter;

// The statistics windows whose figures come from the stock engine: the
// condition boxes, a date range of whole days and result grids that show the
// engine's rows with captions, number formats, layout and footer.
class TStockStatFrm : public TBaseQueryFrm {
    Q_OBJECT
public:
    struct Look {
        QString layoutName;
        QString fieldTable;
        QStringList footerFields;
        QList<int> footerKinds;
        QStringList qtyFields;
        QStringList amountFields;
        QStringList priceFields;
    };

    QDateEdit *DtpDate1 = nullptr;
    QDateEdit *DtpDate2 = nullptr;
    TDBGridehEx *dbgQuery = nullptr;

    // Runs the window's query; false after an error box.
    bool runQuery();

protected:
    TStockStatFrm(const QString &objectName, const QString &caption, const QString &waitText, QWidget *parent);

    void addDateRange(const QString &label);
    // A code box with an optional pick button and a read-only name box.
    QLineEdit *addCodeBox(const QString &label, const QString &objectName, QLineEdit **name,
                          const std::function<void()> &pick);
    void place(const QString &label, QWidget *box);
    // A grid on a data set, registered under its layout name.
    TDBGridehEx *newGrid(DataSet *data, const QString &objectName, const QString &layoutName, QWidget *owner);
    // Shows rows on a data set and gives them their look.
    void showRows(DataSet *data, TDBGridehEx *grid, const RowSet &rows, const Look &look);
    // The store-room and goods conditions in the engine's terms.
    static QStringList goodsList(const QString &text);

    // Fills the result(s); errors are thrown as StoreroomError.
    virtual void fetch() = 0;

    void FormShow() override;
    void ActQueryDataExecute() override;

    QString waitText_;
    QGridLayout *grid_ = nullptr;
    int cell_ = 0;
};

// "物品流水帐": the running ledger of one goods item.
class TFmQryGoodsinout : public TStockStatFrm {
    Q_OBJECT
public:
    explicit TFmQryGoodsinout(QWidget *parent = nullptr);

    QLineEdit *EdGoodsId = nullptr;
    QLabel *LbGoodsName = nullptr;

protected:
    void fetch() override;
    void FormShow() override;
    void ActQueryDataExecute() override;

private:
    void pickGoods();
    void showGoodsName();
};

// "物品进销存明细": the movements of one goods item, also opened from the
// bill windows with a goods item and a store-room.
class TFmQryGoodsinoutEx : public TFilterQueryFrm {
    Q_OBJECT
public:
    explicit TFmQryGoodsinoutEx(QWidget *parent = nullptr);

    // Fills the goods and store-room boxes, runs the query and shows the window modally.
    void QryGoodsinout(const QString &goodsId, const QString &deptId);
    QLineEdit *goodsBox() const { return codeBox(QStringLiteral("g.Goodsid")); }
    QLineEdit *storeBox() const { return codeBox(QStringLiteral("g.Deptid")); }
    // "入库数:...": the in and out totals of the rows shown.
    QString summaryText() const;
    QLabel *LbSummary = nullptr;

protected:
    void FormShow() override;
    void ActQueryDataExecute() override;
    void ActViewDetailExecute() override;

private:
    void calcAmount();
};

// "物品进销存帐(汇总)": opening, in, out and closing per goods for a period,
// and the same by category level and by store-room.
class TFmStatGdsInoutSum : public TStockStatFrm {
    Q_OBJECT
public:
    explicit TFmStatGdsInoutSum(QWidget *parent = nullptr);

    QLineEdit *EdDeptId = nullptr;
    QLineEdit *EdDeptName = nullptr;
    QCheckBox *ChkInclude = nullptr;
    QLineEdit *EdKindId = nullptr;
    QLineEdit *EdGoodsId = nullptr;
    QCheckBox *ChkDirect = nullptr;
    QButtonGroup *RgKindLevel = nullptr;
    QTabWidget *PageControl = nullptr;
    DataSet *AdsKind = nullptr;
    DataSet *AdsDept = nullptr;
    TDBGridehEx *dbgKind = nullptr;
    TDBGridehEx *dbgDept = nullptr;

protected:
    void fetch() override;
    void ActViewDetailExecute() override;

private:
    StockFilter filter() const;
};

} // namespace storeroom
