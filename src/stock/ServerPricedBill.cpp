/*
 * Implements a configurable master-detail bill form. Its head fields, tables, captions and line
 * rules come from a ServerPricedBillSetup, and its audit and unaudit run StockEngine methods. The
 * constructor builds the head grid from the setup's codes and texts, declares the SQL and head
 * controls to the base bill, and hooks field-change handlers on the master and detail sets. Head
 * code fields resolve typed codes or picker choices into names, with a store-room access check.
 * The goods field resolves the goods and fetches a price; price and quantity then drive the
 * amount, the cost notice and the stock check. The recomputing_, resolving_ and masterLookup_
 * flags keep these handlers from re-entering one another.
 */
#include "ServerPricedBill.h"

#include "BillHeadLookups.h"
#include "FieldBinder.h"
#include "ICommonFunction.h"
#include "IMainForm.h"
#include "Interaction.h"
#include "MessageBoxes.h"
#include "NumberRules.h"
#include "StockEngine.h"

#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QScopedValueRollback>
#include <QToolButton>

namespace storeroom {
namespace {

const QString kGoods = QStringLiteral("Goodsid");
const QString kQty = QStringLiteral("Qty");
const QString kPrice = QStringLiteral("Price");
const QString kAmount = QStringLiteral("Amount");

// Clears both referenced flags on every scope exit, including a thrown refusal. Without it, a
// failed handler would leave goodsChanged or qtyPriceChanged blocked for all later edits.
struct ResetFlags {
    bool &a, &b;
    ~ResetFlags() { a = b = false; }
};

// Where the codes of the head live (for the names joined into the list).
struct CodeSource {
    const char *table, *code, *name;
};
// masterSql indexes this array by the numeric value of HeadCode::Kind, so its entries must stay in
// the order of that enum's values.
const CodeSource kSources[] = {{"Depart", "Departid", "CName"}, {"Provider", "ProvNo", "ProvCName"}, {"Employees", "EmpNo", "EmpCName"}};

// Depart and Provider map by name; every other kind is looked up as an employee.
HeadCodeKind lookupKind(HeadCode::Kind kind)
{
    return kind == HeadCode::Depart ? HeadCodeKind::Depart : kind == HeadCode::Provider ? HeadCodeKind::Provider : HeadCodeKind::Employee;
}

// The heads, newest first, with the names of their codes, creator and auditor.
QString masterSql(const ServerPricedBillSetup &setup)
{
    QStringList columns{QStringLiteral("s.BillNo"), QStringLiteral("s.FDate")};
    QString joins;
    int alias = 0;
    for (const HeadCode &c : setup.codes) {
        const CodeSource &s = kSources[c.kind];
        const QString a = QStringLiteral("j%1").arg(++alias);
        columns << QStringLiteral("s.") + c.field << QStringLiteral("%1.%2 %3").arg(a, QString::fromLatin1(s.name), c.nameField);
        joins += QStringLiteral(" left join %1 %2 on lower(s.%3) = lower(%2.%4)")
                     .arg(QString::fromLatin1(s.table), a, c.field, QString::fromLatin1(s.code));
    }
    // Free-text fields and the fields preset on new bills are read as plain head columns.
    for (const auto &text : setup.texts) columns << QStringLiteral("s.") + text.second;
    for (auto it = setup.newBillValues.cbegin(); it != setup.newBillValues.cend(); ++it) columns << QStringLiteral("s.") + it.key();
    columns << QStringLiteral("s.GoodsQty, s.GoodsAmt, s.bTrans, s.Transfer, t.EmpCName TransName, s.Creater, "
                              "c.EmpCName CreateName, s.CreateTime");
    return QStringLiteral("select %1 from %2 s%3 left join Employees t on lower(s.Transfer) = lower(t.EmpNo) "
                          "left join Employees c on lower(s.Creater) = lower(c.EmpNo) order by s.FDate desc, s.BillNo desc")
        .arg(columns.join(QStringLiteral(", ")), setup.masterTable, joins);
}

QLineEdit *lineEdit(QWidget *parent, const QString &field, bool readOnly)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QStringLiteral("Ed") + field);
    e->setReadOnly(readOnly);
    return e;
}

} // namespace

TServerPricedBill::TServerPricedBill(ServerPricedBillSetup setup, QWidget *parent)
    : TMdFmBaseBill(parent), setup_(std::move(setup))
{
    // The wait indicator stays up for the whole construction.
    setObjectName(setup_.objectName);
    setWindowTitle(setup_.caption);
    ScopedWait wait(setup_.waitText);
    ActSearch->setModuleFile(setup_.searchModule);
    buildHead();
    DBGridDetail = new TDBGridehEx(PanelDetail);
    DBGridDetail->setObjectName(QStringLiteral("DBGridDetail"));
    detailLayout()->addWidget(DBGridDetail);
    // A line's goods: its movements in the bill's store-room.
    showMovementsOnDoubleClick(DBGridDetail, [this] { return storeRoom(); });
    // Without a master set nothing is declared or hooked, and the form keeps only its head widgets
    // and grid.
    if (!AdsMaster) return;
    BillRegistration bill;
    bill.masterSql = masterSql(setup_);
    // Lines of the current head are matched case-insensitively through :BillNo. The alias Pdcaddr
    // is the spelling that goodsChanged and the read-only list below use.
    bill.detailSql = QStringLiteral("select d.BillNo, d.ItemNo, d.Goodsid, g.CName GoodsName, g.Specs, g.PdcAddr Pdcaddr, d.Unit, "
                                    "d.Qty, d.Price, d.Amount, d.Remark from %1 d "
                                    "left join Goods g on lower(d.Goodsid) = lower(g.Goodsid) "
                                    "where lower(d.BillNo) = lower(:BillNo) order by d.ItemNo")
                         .arg(setup_.detailTable);
    bill.masterTable = setup_.masterTable;
    bill.masterDesc = setup_.masterDesc;
    bill.detailTable = setup_.detailTable;
    bill.detailDesc = setup_.detailDesc;
    bill.storeField = setup_.storeField;
    bill.storeFieldSql = setup_.storeFieldSql;
    bill.grid = DBGridDetail;
    // edits_ is keyed by the lowercased field name, so each edit is declared with the
    // original-case name it carries in its "field" property.
    for (auto it = edits_.cbegin(); it != edits_.cend(); ++it)
        bill.headControls.append({it.value(), it.value()->property("field").toString()});
    bill.headControls.append({EdFDate, QStringLiteral("FDate")});
    declareBill(bill);

    // A new head gets a bill number only when a common function is present, then the current time
    // as FDate, then the setup's preset values. Notify::No keeps masterCodeChanged from firing on
    // these writes.
    AdsMaster->addOnNewRecord([this](DataSet &ds) {
        if (ICommonFunction *f = function())
            ds.setValue(QStringLiteral("BillNo"), f->GetBillNo(setup_.billType, QString()), DataSet::Notify::No);
        ds.setValue(QStringLiteral("FDate"), IInteraction::instance().now(), DataSet::Notify::No);
        for (auto it = setup_.newBillValues.cbegin(); it != setup_.newBillValues.cend(); ++it)
            ds.setValue(it.key(), it.value(), DataSet::Notify::No);
    });
    for (const HeadCode &c : setup_.codes) {
        // The caption is the label without its full-width colon.
        QString caption = c.label;
        caption.remove(QStringLiteral("："));
        addHeadCode(c.field, lookupKind(c.kind), caption);
        // Only codes marked lookUpOnTyping resolve typed text. The others take their names only
        // from the picker.
        if (c.lookUpOnTyping)
            AdsMaster->onFieldChange(c.field, [this](DataSet &, const QString &f) { masterCodeChanged(f); });
    }
    registerLines();

    registerBill();

    DBGridDetail->setDataSet(AdsDetail);
    // Every line shares the head's BillNo, so the column is hidden.
    if (const int c = DBGridDetail->columnOfField(QStringLiteral("BillNo")); c >= 0) DBGridDetail->setColumnHidden(c, true);
    QStringList readOnly{QStringLiteral("ItemNo"), QStringLiteral("GoodsName"), QStringLiteral("Specs"),
                         QStringLiteral("Pdcaddr"), QStringLiteral("Unit")};
    // Without an editable price, Amount is also read-only, matching registerLines, which then
    // hooks no amount handler.
    if (!setup_.lines.priceEditable) readOnly << kPrice << kAmount;
    for (const QString &f : std::as_const(readOnly)) DBGridDetail->setColumnReadOnly(f, true);
    SetGridFooter(DBGridDetail, {QStringLiteral("GoodsName"), kQty, kAmount}, {5, 1, 1});
}

void TServerPricedBill::addHeadRow(const QString &label, QWidget *widget)
{
    // Three label/widget pairs share a row, two grid columns each; cell 4 lands in row 1 with the
    // label in column 2 and the widget in column 3.
    const int row = headCell_ / 3, column = (headCell_ % 3) * 2;
    head_->addWidget(new QLabel(label, PanelMaster), row, column);
    head_->addWidget(widget, row, column + 1);
    ++headCell_;
}

void TServerPricedBill::buildHead()
{
    head_ = new QGridLayout;
    masterLayout()->addLayout(head_);
    // Each edit carries its field name as a property and is kept in edits_ under the lowercased
    // name.
    auto bound = [this](const QString &field, bool readOnly) {
        QLineEdit *e = lineEdit(PanelMaster, field, readOnly);
        e->setProperty("field", field);
        edits_.insert(field.toLower(), e);
        return e;
    };
    addHeadRow(QStringLiteral("单号："), bound(QStringLiteral("BillNo"), true));
    EdFDate = new QDateTimeEdit(PanelMaster);
    EdFDate->setObjectName(QStringLiteral("EdFDate"));
    EdFDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd hh:mm"));
    EdFDate->setCalendarPopup(true);
    addHeadRow(QStringLiteral("日期："), EdFDate);
    for (const HeadCode &c : setup_.codes) {
        auto *box = new QWidget(PanelMaster);
        auto *layout = new QHBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(1);
        QLineEdit *code = bound(c.field, false);
        code->setMaximumWidth(90);
        auto *button = new QToolButton(box);
        button->setObjectName(QStringLiteral("Btn") + c.field);
        button->setText(QStringLiteral("..."));
        // The buttons are kept by lowercased field and in a plain list, which Displayinfo walks to
        // enable or disable them.
        buttons_.insert(c.field.toLower(), button);
        allButtons_ << button;
        // The field is copied so the lambda does not hold a reference into setup_.codes.
        const QString field = c.field;
        connect(button, &QToolButton::clicked, this, [this, field] { guarded([this, field] { pick(field); }); });
        layout->addWidget(code);
        layout->addWidget(button);
        // The name edit is read-only and takes the remaining width of the box.
        layout->addWidget(bound(c.nameField, true), 1);
        addHeadRow(c.label, box);
    }
    for (const auto &[label, field] : setup_.texts) addHeadRow(label, bound(field, false));
    addHeadRow(setup_.qtyLabel, bound(QStringLiteral("GoodsQty"), true));
    addHeadRow(setup_.amountLabel, bound(QStringLiteral("GoodsAmt"), true));
    addHeadRow(QStringLiteral("制单："), bound(QStringLiteral("CreateName"), true));
}

// The base check must pass first, then the head must have a store-room. The drop-down message is
// used when set, otherwise noStoreMessage, and focus moves to the store edit.
bool TServerPricedBill::GoodsDropDownAllowed()
{
    if (!TMdFmBaseBill::GoodsDropDownAllowed()) return false;
    if (!storeRoom().trimmed().isEmpty()) return true;
    MsgErrBox(setup_.noStoreDropDownMessage.isEmpty() ? setup_.noStoreMessage : setup_.noStoreDropDownMessage);
    if (QLineEdit *e = edit(setup_.storeField)) e->setFocus();
    return false;
}

void TServerPricedBill::registerLines()
{
    // Refuses a new line while the head has no store-room.
    AdsDetail->addBeforeInsert([this](DataSet &) {
        if (!storeRoom().trimmed().isEmpty()) return true;
        MsgErrBox(setup_.noStoreMessage);
        if (QLineEdit *e = edit(setup_.storeField)) e->setFocus();
        return false;
    });
    AdsDetail->addOnNewRecord([](DataSet &ds) {
        ds.setValue(QStringLiteral("ItemNo"), ds.maxInteger(QStringLiteral("ItemNo")) + 1, DataSet::Notify::No);
        ds.setValue(kQty, 0, DataSet::Notify::No);
    });
    AdsDetail->onFieldChange(kGoods, [this](DataSet &, const QString &) { goodsChanged(); });
    AdsDetail->onFieldChange(kQty, [this](DataSet &, const QString &) { qtyPriceChanged(); });
    AdsDetail->onFieldChange(kPrice, [this](DataSet &, const QString &) { qtyPriceChanged(); });
    if (setup_.lines.priceEditable)
        AdsDetail->onFieldChange(kAmount, [this](DataSet &, const QString &) { amountChanged(); });
}

void TServerPricedBill::FormShow()
{
    TMdFmBaseBill::FormShow();
    FbCheck = true; // closed periods are honoured
}

void TServerPricedBill::Displayinfo()
{
    // The date and picker buttons are enabled only in modify or insert mode.
    const bool edit = FEditModes == EmModify || FEditModes == EmInsert;
    EdFDate->setEnabled(edit);
    for (QToolButton *b : std::as_const(allButtons_)) b->setEnabled(edit);
    if (DBGridDetail) DBGridDetail->recalculateFooters();
}

void TServerPricedBill::MasterScrolled()
{
    // In browse mode, moving to another head clears the stock text that goodsChanged writes.
    if (FEditModes == EmBrowse) MdStatuePanel2->clear();
}

QString TServerPricedBill::storeRoom() const
{
    return AdsMaster ? AdsMaster->text(setup_.storeField) : QString();
}

// ---- head --------------------------------------------------------------------

void TServerPricedBill::masterCodeChanged(const QString &field)
{
    // Does nothing in browse mode or while a lookup is already running. The rollback clears
    // masterLookup_ on every return path.
    if (FEditModes == EmBrowse || masterLookup_) return;
    const QScopedValueRollback<bool> reset(masterLookup_, true);
    const auto code = std::find_if(setup_.codes.cbegin(), setup_.codes.cend(),
                                   [&](const HeadCode &c) { return c.field.compare(field, Qt::CaseInsensitive) == 0; });
    if (code == setup_.codes.cend()) return;
    const QString typed = AdsMaster->text(code->field).trimmed();
    // A blank code clears the name.
    if (typed.isEmpty()) {
        AdsMaster->setValue(code->nameField, QVariant(), DataSet::Notify::No);
        return;
    }
    const auto row = BillHeadLookups::find(db(), lookupKind(code->kind), typed);
    if (!row) {
        // An unknown code keeps the typed text and puts the not-found text into the name field.
        AdsMaster->setValue(code->nameField, QStringLiteral("没有找到"), DataSet::Notify::No);
        return;
    }
    const QString found = row->code.toString();
    // The access check applies only to the store field and only when logon().bckAcc is false. With
    // no common function it counts as failed.
    if (code->field.compare(setup_.storeField, Qt::CaseInsensitive) == 0 && !logon().bckAcc
        && !(function() && function()->CheckckPriv(found, logon().sCkAcclst))) {
        const QString msg = QStringLiteral("请确定您对[") + found + QStringLiteral("-仓库]有访问权限!");
        refuseShown(msg);
    }
    // The typed text is replaced by the code the lookup returned.
    AdsMaster->setValue(code->field, found, DataSet::Notify::No);
    AdsMaster->setValue(code->nameField, row->name, DataSet::Notify::No);
}

void TServerPricedBill::pick(const QString &field)
{
    // The picker used is chosen by kind. A store-room outside the user's access list is refused
    // with an error box and leaves the code unchanged.
    if (FEditModes == EmBrowse || !function()) return;
    const auto code = std::find_if(setup_.codes.cbegin(), setup_.codes.cend(),
                                   [&](const HeadCode &c) { return c.field.compare(field, Qt::CaseInsensitive) == 0; });
    if (code == setup_.codes.cend()) return;
    QString picked, name;
    ICommonFunction *f = function();
    const bool chosen = code->kind == HeadCode::Depart ? f->SelectDepartInfo(picked, name)
        : code->kind == HeadCode::Provider             ? f->SelectProvInfo(picked, name)
                                                       : f->SelectEmpInfo(picked, name);
    if (!chosen) return;
    if (code->field.compare(setup_.storeField, Qt::CaseInsensitive) == 0 && !logon().bckAcc
        && !f->CheckckPriv(picked, logon().sCkAcclst)) {
        MsgErrBox(QStringLiteral("请确定您对[") + picked + QStringLiteral("-仓库]有访问权限!"));
        return;
    }
    // The name is written only when the code write succeeds and the setup lets the picker set the
    // name.
    if (AdsMaster->setValue(code->field, picked, DataSet::Notify::No) && code->pickerSetsName)
        AdsMaster->setValue(code->nameField, name, DataSet::Notify::No);
}

// ---- lines -------------------------------------------------------------------

QString TServerPricedBill::stockText(const QString &goodsId, const QString &deptId)
{
    Decimal qty, price;
    GetGoodsStock(goodsId, deptId, qty, price);
    // The quantity is shown with 2 places and the price with pointlenprc places, right-aligned in
    // a field of width 12.
    return QStringLiteral("库存数量:%1,单价:%2").arg(qty.toString(2)).arg(price.toString(logon().pointlenprc), 12);
}

bool TServerPricedBill::stockSufficient(const QString &deptId, const QString &goodsId, const QString &unit,
                                        const Decimal &price, const Decimal &qty)
{
    // Prices are compared as decimals here: text or binary floating point
    // would miss lots on one backend or the other.
    const RowSet lots = db().select(QStringLiteral("select Qty, Price from GoodsStock where lower(Deptid) = lower(?) "
                                                   "and lower(Goodsid) = lower(?) and lower(coalesce(Unit, '')) = lower(?)"),
                                    {deptId, goodsId, unit});
    // Only lots whose price rounds to the wanted price at 4 places count, and each lot's quantity
    // is rounded to 4 places before summing. With lots of 3 at 1.23456 and 2 at 1.2346 and a
    // wanted price of 1.23456, both lots round to 1.2346, so 5 is held and a quantity of 4 passes.
    const Decimal wanted = price.rounded(4);
    Decimal held;
    for (const Row &lot : lots)
        if (lot.decimal(kPrice).rounded(4) == wanted) held += lot.decimal(kQty).rounded(4);
    return held >= qty;
}

void TServerPricedBill::goodsChanged()
{
    // Skipped in browse mode and while this handler or qtyPriceChanged is running. The reset
    // object clears both flags at the end.
    if (FEditModes == EmBrowse || recomputing_ || resolving_) return;
    const QString typed = AdsDetail->text(kGoods).trimmed();
    if (typed.isEmpty()) return;
    resolving_ = true;
    ResetFlags reset{resolving_, recomputing_};
    Database &d = db();
    // An exact code wins; otherwise code prefix, names, bar codes and pinyin.
    QString code;
    if (d.selectOne(QStringLiteral("select 1 from Goods where lower(Goodsid) = lower(?)"), {typed})) code = typed;
    else if (!SearchGoods(typed, code)) {
        // The picker was cancelled: the cell keeps what it had, silently.
        if (goodsSearchResult() && goodsSearchResult()->rowCount() > 1) throw ShownRefusal(QString());
        return; // nothing matches: the line stays as typed
    }
    // Requiring bUse = 1 sends goods that exist but are out of use to the not-found question.
    const auto row = d.selectOne(QStringLiteral("select Goodsid, CName, Unit, Specs, PdcAddr from Goods "
                                                "where lower(Goodsid) = lower(?) and bUse = 1"),
                                 {code});
    if (!row) {
        // Declining clears the goods code. On a pick, resolving_ is cleared first so that the
        // notifying write reruns goodsChanged on the picked code and fills the line.
        if (MsgYesnoBox(QStringLiteral("没有找到[") + typed + QStringLiteral("]资料,是否调出选择资料框?")) != MrYes) {
            AdsDetail->setValue(kGoods, QVariant(), DataSet::Notify::No);
            return;
        }
        QString picked, name, unit, specs, addr;
        ICommonFunction *f = function();
        if (f && f->SelectGoodsinfo(picked, name, unit, specs, addr, storeRoom()) && !picked.isEmpty()) {
            resolving_ = false;
            AdsDetail->setValue(kGoods, picked);
        }
        return;
    }
    const QString goodsId = row->text(QStringLiteral("Goodsid"));
    // The goods code is replaced by the stored code, so its case follows the Goods table.
    AdsDetail->setValue(kGoods, goodsId, DataSet::Notify::No);
    AdsDetail->setValue(QStringLiteral("GoodsName"), row->text(QStringLiteral("CName")), DataSet::Notify::No);
    AdsDetail->setValue(QStringLiteral("Unit"), row->text(QStringLiteral("Unit")), DataSet::Notify::No);
    AdsDetail->setValue(QStringLiteral("Specs"), row->text(QStringLiteral("Specs")), DataSet::Notify::No);
    AdsDetail->setValue(QStringLiteral("Pdcaddr"), row->text(QStringLiteral("PdcAddr")), DataSet::Notify::No);
    // The price comes from the engine with the setup's price kind and the head's store-room.
    // qtyPriceChanged then recomputes the amount; it runs because only resolving_ is set here.
    const Decimal price = GetStockPrice(goodsId, setup_.lines.priceKind, storeRoom());
    AdsDetail->setValue(kPrice, price.toVariant(), DataSet::Notify::No);
    qtyPriceChanged();
    if (setup_.lines.stockPane) MdStatuePanel2->setText(stockText(goodsId, storeRoom()));
}

void TServerPricedBill::qtyPriceChanged()
{
    if (recomputing_) return;
    recomputing_ = true;
    ResetFlags reset{recomputing_, resolving_};
    const ServerPricedLineRules &rules = setup_.lines;
    // The quantity is normalised by NumberRules. A negative one is refused only when the setup has
    // a message for it.
    const Decimal qty = NumberRules::quantity(AdsDetail->decimal(kQty));
    if (!rules.negativeQtyMessage.isEmpty() && qty < Decimal()) {
        refuseShown(rules.negativeQtyMessage);
    }
    // The price as the engine gave it (or as typed), not cut.
    const Decimal price = AdsDetail->decimal(kPrice);
    AdsDetail->setValue(kQty, qty.toVariant(), DataSet::Notify::No);
    // The amount is quantity times price with pointlen places applied by NumberRules::amount; 3 ×
    // 2.345 gives 7.035 before that rounding.
    AdsDetail->setValue(kAmount, NumberRules::amount(qty * price, logon().pointlen).toVariant(), DataSet::Notify::No);
    const int mode = logon().priceMode;
    const QString goodsId = AdsDetail->text(kGoods);
    // The stock checks are skipped when disabled, for a quantity that is not positive, or for a
    // line without goods.
    if (rules.stockCheck == ServerPricedLineRules::StockCheck::None || qty.sign() <= 0 || goodsId.isEmpty()) return;
    // The audit takes the cost, whatever price was typed: the lot on offer
    // is the one at the cost, and a typed price is named as what it is.
    const Decimal cost = GetStockPrice(goodsId, rules.priceKind, storeRoom());
    if (price.rounded(4) != cost.rounded(4))
        MsginfoBox(QStringLiteral("物品[%1]的单价[%2]不是库存成本价[%3],审核时将按成本价计算!")
                       .arg(goodsId, price.toString(logon().pointlenprc), cost.toString(logon().pointlenprc)));
    // Only price modes 0 and 1 check the held stock.
    if (mode != 0 && mode != 1) return;
    // Stock is sought at the cost price, not at the typed price.
    if (stockSufficient(storeRoom(), goodsId, AdsDetail->text(QStringLiteral("Unit")), cost, qty)) return;
    MsginfoBox(QStringLiteral("物品[%1]库存不足够,请检查或分单!").arg(goodsId));
    // With ResetQuantity the line is zeroed; otherwise the shortage is only reported.
    if (rules.stockCheck == ServerPricedLineRules::StockCheck::ResetQuantity) {
        AdsDetail->setValue(kQty, 0, DataSet::Notify::No);
        AdsDetail->setValue(kAmount, 0, DataSet::Notify::No);
    }
}

void TServerPricedBill::amountChanged()
{
    if (recomputing_) return;
    recomputing_ = true;
    ResetFlags reset{recomputing_, resolving_};
    const LogonInfo &l = logon();
    // When the quantity is non-zero the price is derived from the rounded amount: an amount of 10
    // and a quantity of 4 give 2.5. Otherwise a non-zero price derives the quantity. When both are
    // zero only the rounded amount is kept.
    const Decimal amount = NumberRules::amount(AdsDetail->decimal(kAmount), l.pointlen);
    const Decimal qty = AdsDetail->decimal(kQty);
    const Decimal price = AdsDetail->decimal(kPrice);
    AdsDetail->setValue(kAmount, amount.toVariant(), DataSet::Notify::No);
    if (!qty.isZero())
        AdsDetail->setValue(kPrice, Decimal::divide(amount, qty, l.pointlenprc).toVariant(), DataSet::Notify::No);
    else if (!price.isZero())
        AdsDetail->setValue(kQty, NumberRules::quantity(Decimal::divide(amount, price, l.pointlenprc)).toVariant(),
                            DataSet::Notify::No);
}

bool TServerPricedBill::BeforeSaveBill(QString &msg)
{
    // Runs only when the setup forbids negative quantities, the form is editing and the lines are
    // open. It reports the first negative line by its ItemNo.
    if (!setup_.lines.negativeQtyMessage.isEmpty() && FEditModes != EmBrowse && AdsDetail->isOpen()) {
        const int qtyField = AdsDetail->fieldIndex(kQty);
        for (int row = 0; row < AdsDetail->rowCount(); ++row) {
            if (Decimal::fromVariant(AdsDetail->valueAt(row, qtyField)) < Decimal()) {
                msg = QStringLiteral("第%1项数量小于零!!!")
                          .arg(AdsDetail->valueAt(row, AdsDetail->fieldIndex(QStringLiteral("ItemNo"))).toLongLong());
                return false;
            }
        }
    }
    return TMdFmBaseBill::BeforeSaveBill(msg);
}

// ---- audit and printing -------------------------------------------------------

namespace {

// The price of each line of a bill, with its goods, by item number.
struct LinePrice {
    QString goods, name;
    Decimal price;
};

// Prices are keyed by ItemNo and rounded to 4 places, so differences below that precision are not
// reported.
QMap<qlonglong, LinePrice> linePrices(Database &d, const QString &detailTable, const QString &billNo)
{
    QMap<qlonglong, LinePrice> out;
    for (const Row &r : d.select(QStringLiteral("select d.ItemNo, d.Goodsid, g.CName, d.Price from %1 d "
                                                "left join Goods g on lower(g.Goodsid) = lower(d.Goodsid) "
                                                "where lower(d.BillNo) = lower(?)")
                                     .arg(detailTable),
                                 {billNo}))
        out.insert(r.integer(QStringLiteral("ItemNo")),
                   {r.text(QStringLiteral("Goodsid")), r.text(QStringLiteral("CName")), r.decimal(QStringLiteral("Price")).rounded(4)});
    return out;
}

} // namespace

bool TServerPricedBill::runEngine(EngineCall call, bool audit, QString &sMsg)
{
    const QString billNo = AdsMaster->text(QStringLiteral("BillNo"));
    const QString user = logon().UserID;
    // Only audits under auditAtCost take price snapshots.
    const bool reportCosts = audit && setup_.lines.auditAtCost;
    QMap<qlonglong, LinePrice> before, after;
    // work runs inside runAudit or runUnAudit on the Database they supply. before and after are
    // captured by reference and filled there.
    const auto work = [&](Database &d) {
        if (reportCosts) before = linePrices(d, setup_.detailTable, billNo);
        StockEngine engine(d);
        (engine.*call)(billNo, user);
        if (reportCosts) after = linePrices(d, setup_.detailTable, billNo);
    };
    if (!(audit ? runAudit(work, sMsg) : runUnAudit(work, sMsg))) return false;
    // Told once the audit stands: a declined or refused audit changes nothing.
    const int places = logon().pointlenprc;
    // A line is reported only when it is in both snapshots and its rounded price differs. Lines
    // the engine added or removed are not reported.
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        const auto was = before.constFind(it.key());
        if (was == before.cend() || was->price == it->price) continue;
        MsginfoBox(QStringLiteral("第%1项,%2-%3的单价[%4]由系统改为[%5] .")
                       .arg(it.key())
                       .arg(it->goods, it->name, was->price.toString(places), it->price.toString(places)));
    }
    return true;
}

void TServerPricedBill::ActPrintFromFileExecute()
{
    // Bills of setups with printNeedsAudit cannot be printed until the status check passes.
    if (setup_.printNeedsAudit && !CheckStatus()) {
        MsgErrBox(QStringLiteral("单据未审核,不能打印!"));
        return;
    }
    TMdFmBaseBill::ActPrintFromFileExecute();
}

} // namespace storeroom
