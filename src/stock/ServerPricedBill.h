#pragma once

#include "MdBaseBill.h"

#include <QHash>

class QDateTimeEdit;
class QGridLayout;
class QLineEdit;
class QToolButton;

namespace storeroom {

class FieldBinder;
class StockEngine;

// What the lines of a bill priced by the stock engine do besides taking the
// engine's cost price: the stock pane, the stock check and the sign rule.
struct ServerPricedLineRules {
    enum class StockCheck { None, ResetQuantity, WarnOnly };
    int priceKind = 2;             // cost price kind: 2 issue, 1 transfer
    bool stockPane = false;        // the goods' stock shown in the second status pane
    StockCheck stockCheck = StockCheck::None;
    QString negativeQtyMessage;    // empty: negative quantities are accepted
    bool priceEditable = false;    // returns: price and amount typed freely
    // The audit books the lines at their cost; the clerk is told which prices it changed.
    bool auditAtCost = false;
};

// A code of the bill head with its name, picker button and look-up.
struct HeadCode {
    enum Kind { Depart, Provider, Employee };
    QString field, nameField, label;
    Kind kind = Depart;
    bool lookUpOnTyping = true;
    bool pickerSetsName = true;
};

// Everything that tells one server-priced bill from another.
struct ServerPricedBillSetup {
    QString objectName, caption, waitText;
    QString billType; // numbering key
    QString detailTable;
    QString masterTable, masterDesc, detailDesc;
    QString storeField, storeFieldSql; // the store-room the lines are priced from
    QString searchModule;
    QString noStoreMessage;            // a new line without the store-room
    QString noStoreDropDownMessage;    // the goods list opened without the store-room
    QVariantMap newBillValues;         // further columns and their defaults on a new bill
    QList<HeadCode> codes;
    QList<QPair<QString, QString>> texts; // typed head fields (label, field), e.g. Remark
    QString qtyLabel, amountLabel;
    bool printNeedsAudit = false;
    ServerPricedLineRules lines;
};

// The frame of the bills whose lines take their price from the stock engine
// (stock-out, transfer, supplier and department return): the head with its
// code look-ups and pickers, the line handling (goods resolution, engine
// price, quantity and amount rules, stock pane, stock check) and the totals.
class TServerPricedBill : public TMdFmBaseBill {
    Q_OBJECT
public:
    TDBGridehEx *DBGridDetail = nullptr;
    QDateTimeEdit *EdFDate = nullptr;
    FieldBinder *binder() const { return headBinder(); }
    // The head control bound to a field (nullptr when none).
    QLineEdit *edit(const QString &field) const { return edits_.value(field.toLower()); }
    QToolButton *pickButton(const QString &field) const { return buttons_.value(field.toLower()); }
    const ServerPricedBillSetup &setup() const { return setup_; }

    // The picker of a head code (nothing while browsing).
    void pick(const QString &field);
    // The stock pane's text: quantity and price of the lot used next.
    QString stockText(const QString &goodsId, const QString &deptId);
    // The lots of goods and unit in the store-room at exactly this price
    // (compared at 4 places) hold the quantity together.
    bool stockSufficient(const QString &deptId, const QString &goodsId, const QString &unit, const Decimal &price,
                         const Decimal &qty);

protected:
    TServerPricedBill(ServerPricedBillSetup setup, QWidget *parent);

    void FormShow() override;
    void Displayinfo() override;
    void MasterScrolled() override;
    bool BeforeSaveBill(QString &msg) override;
    void ActPrintFromFileExecute() override;
    bool GoodsDropDownAllowed() override;

    QString storeRoom() const;
    // Further head rows of a bill: a label and a widget at the end of the head.
    void addHeadRow(const QString &label, QWidget *widget);
    // Audits or un-audits the current bill through the engine (Audit/UnAudit).
    using EngineCall = void (StockEngine::*)(const QString &billNo, const QString &userId);
    bool runEngine(EngineCall call, bool audit, QString &sMsg);

private:
    void buildHead();
    void registerLines();
    void masterCodeChanged(const QString &field);
    void goodsChanged();
    void qtyPriceChanged();
    void amountChanged();

    const ServerPricedBillSetup setup_;
    QGridLayout *head_ = nullptr;
    int headCell_ = 0;
    QHash<QString, QLineEdit *> edits_;
    QHash<QString, QToolButton *> buttons_;
    QList<QToolButton *> allButtons_;
    bool masterLookup_ = false;
    bool resolving_ = false;
    bool recomputing_ = false;
};

} // namespace storeroom
