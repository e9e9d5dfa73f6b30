/*
 * Keeps the detail lines of a supplier-bought bill consistent while they are edited. The
 * constructor hooks the detail data set so that inserts need the supplier and new lines get the
 * next item number. It also routes edits of Goodsid, Qty, Price and Amount to goodsChanged,
 * qtyPriceChanged and amountChanged. The resolving_ and recomputing_ flags stop those handlers
 * from re-entering each other while they write fields back. applyPriceAccess locks or unlocks the
 * Price and Amount columns from the current line's bchange.
 */
#include "SupplierPricedLines.h"

#include "InputGoodsDialog.h"
#include "MdBaseBill.h"
#include "MessageBoxes.h"
#include "NumberRules.h"
#include "DataSet.h"

#include <QWidget>

namespace storeroom {
namespace {

// Clears the handlers' flags whatever way a handler ends.
struct ResetFlags {
    // References to the two handler flags; the destructor clears both, so a throw from a dialog or
    // a refusal cannot leave a handler blocked.
    bool &a, &b;
    ~ResetFlags() { a = b = false; }
};

} // namespace

StockLineFigures StockLineFigures::of(Decimal qty, Decimal price, int pointlen, int pointlenprc)
{
    StockLineFigures f;
    // Example with pointlen 2 and pointlenprc 3: quantity 3 and price 0.125 give 0.375, which
    // rounds half away from zero to an amount of 0.38.
    f.qty = NumberRules::quantity(qty);
    f.price = NumberRules::unitPrice(price, pointlenprc);
    f.amount = NumberRules::amount(f.qty * f.price, pointlen);
    return f;
}

SupplierPricedLines::SupplierPricedLines(TMdFmBaseBill *bill, TDBGridehEx *grid, QWidget *supplierEdit,
                                         bool newLinePriceEditable, Hooks hooks)
    : QObject(bill), bill_(bill), grid_(grid), supplierEdit_(supplierEdit), newLinePriceEditable_(newLinePriceEditable),
      hooks_(std::move(hooks))
{
    DataSet *lines = bill->AdsDetail;
    if (!lines) return;
    lines->addBeforeInsert([this](DataSet &) {
        // With supplierRequired set and ProvNo blank, the handler returns false after the error
        // box and moves focus to the supplier field.
        if (hooks_.supplierRequired && bill_->AdsMaster->text(QStringLiteral("ProvNo")).trimmed().isEmpty()) {
            MsgErrBox(QStringLiteral("请输入供应商..."));
            if (supplierEdit_) supplierEdit_->setFocus();
            return false;
        }
        return true;
    });
    lines->addOnNewRecord([this](DataSet &ds) {
        // The item number is one past the highest so far; these writes go without notification,
        // unlike the deliberate notified write in goodsChanged.
        ds.setValue(QStringLiteral("ItemNo"), ds.maxInteger(QStringLiteral("ItemNo")) + 1, DataSet::Notify::No);
        ds.setValue(QStringLiteral("Qty"), 0, DataSet::Notify::No);
        ds.setValue(QStringLiteral("bchange"), newLinePriceEditable_, DataSet::Notify::No);
        applyPriceAccess();
    });
    lines->onFieldChange(QStringLiteral("Goodsid"), [this](DataSet &, const QString &) { goodsChanged(); });
    lines->onFieldChange(QStringLiteral("Qty"), [this](DataSet &, const QString &) { qtyPriceChanged(); });
    lines->onFieldChange(QStringLiteral("Price"), [this](DataSet &, const QString &) { qtyPriceChanged(); });
    lines->onFieldChange(QStringLiteral("Amount"), [this](DataSet &, const QString &) { amountChanged(); });
    connect(lines, &DataSet::currentRowChanged, this, [this] { applyPriceAccess(); });
    connect(lines, &DataSet::reset, this, [this] { applyPriceAccess(); });
}

bool SupplierPricedLines::dropDownAllowed()
{
    // Passes when no supplier is needed or ProvNo holds more than spaces; otherwise it shows the
    // same focus move as the insert check.
    if (!hooks_.supplierRequired || !bill_->AdsMaster->text(QStringLiteral("ProvNo")).trimmed().isEmpty()) return true;
    MsgErrBox(QStringLiteral("请先输入供应商!"));
    if (supplierEdit_) supplierEdit_->setFocus();
    return false;
}

void SupplierPricedLines::setUpGrid()
{
    DataSet *master = bill_->AdsMaster;
    DataSet *lines = bill_->AdsDetail;
    if (!master || !lines) return;
    // The number display of quantities, prices and amounts is the frame's (registerBill).
    grid_->setDataSet(lines);
    for (const QString &f : {QStringLiteral("BillNo"), QStringLiteral("bchange")})
        if (const int c = grid_->columnOfField(f); c >= 0) grid_->setColumnHidden(c, true);
    for (const QString &f : {QStringLiteral("ItemNo"), QStringLiteral("GoodsName"), QStringLiteral("Specs"),
                             QStringLiteral("PdcAddr"), QStringLiteral("Unit")})
        grid_->setColumnReadOnly(f, true);
    // Footers go on GoodsName, Qty and Amount; the numbers 5, 1, 1 are passed to SetGridFooter as
    // they stand.
    bill_->SetGridFooter(grid_, {QStringLiteral("GoodsName"), QStringLiteral("Qty"), QStringLiteral("Amount")}, {5, 1, 1});
    applyPriceAccess();
}

void SupplierPricedLines::applyPriceAccess()
{
    DataSet *lines = bill_->AdsDetail;
    if (!grid_ || !lines) return;
    const bool editable = priceEditable();
    // A quoted price is locked, and so is the amount that would change it.
    grid_->setColumnReadOnly(QStringLiteral("Price"), !editable);
    grid_->setColumnReadOnly(QStringLiteral("Amount"), !editable);
}

bool SupplierPricedLines::priceEditable() const
{
    const DataSet *lines = bill_->AdsDetail;
    // True with no data set, no rows or a null bchange, so a line that never got a flag stays
    // editable; false only when bchange is set and false.
    return !lines || lines->isEmpty() || lines->isNull(QStringLiteral("bchange")) || lines->flag(QStringLiteral("bchange"));
}

bool SupplierPricedLines::checkQuantities(const DataSet &lines, QString &msg)
{
    // A closed data set passes; otherwise the first negative quantity stops the scan and its
    // ItemNo goes into the message, e.g. item 3 at -1 gives 第3项数量小于零!!!.
    if (!lines.isOpen()) return true;
    const int qtyField = lines.fieldIndex(QStringLiteral("Qty"));
    const int itemField = lines.fieldIndex(QStringLiteral("ItemNo"));
    for (int row = 0; row < lines.rowCount(); ++row) {
        if (Decimal::fromVariant(lines.valueAt(row, qtyField)) < Decimal()) {
            msg = QStringLiteral("第%1项数量小于零!!!").arg(lines.valueAt(row, itemField).toLongLong());
            return false;
        }
    }
    return true;
}

void SupplierPricedLines::goodsChanged()
{
    // Ignored while browsing and while either handler is already writing fields back, so the
    // writes below do not resolve the goods again.
    if (bill_->FEditModes == EmBrowse || recomputing_ || resolving_) return;
    DataSet &lines = *bill_->AdsDetail;
    DataSet &master = *bill_->AdsMaster;
    const QString typed = lines.text(QStringLiteral("Goodsid")).trimmed();
    if (typed.isEmpty()) return;
    resolving_ = true;
    ResetFlags reset{resolving_, recomputing_};
    Database &d = bill_->db();
    // An exact code wins; otherwise code prefix, names, bar codes and pinyin.
    QString code;
    // An exact code match that ignores case is taken as typed; otherwise SearchGoods looks
    // further, and a failed search with more than one candidate counts as a cancelled picker.
    if (d.selectOne(QStringLiteral("select 1 from Goods where lower(Goodsid) = lower(?)"), {typed})) code = typed;
    else if (!bill_->SearchGoods(typed, code) && bill_->goodsSearchResult() && bill_->goodsSearchResult()->rowCount() > 1)
        throw ShownRefusal(QString()); // the picker was cancelled: the cell keeps what it had, nothing asked
    // When no search produced a code, the typed text itself is tried, and the active-goods query
    // below decides whether it exists.
    if (code.isEmpty()) code = typed;
    const auto row = d.selectOne(QStringLiteral("select Goodsid, CName, Unit, Specs, PdcAddr, bPasuePur from Goods "
                                                "where lower(Goodsid) = lower(?) and bUse = 1"),
                                 {code});
    if (!row) {
        if (MsgYesnoBox(QStringLiteral("没有找到[") + typed + QStringLiteral("]资料,是否输入该物品资料")) != MrYes) {
            lines.setValue(QStringLiteral("Goodsid"), QVariant(), DataSet::Notify::No);
            return;
        }
        // The quick goods entry creates the goods; its new code then runs
        // this handler again.
        QString created;
        if (TFmInputGoods::run(typed, created) && !created.isEmpty()) {
            // Lowered before the notified write, so the handler re-entered by the new code is not
            // stopped by its own guard.
            resolving_ = false;
            lines.setValue(QStringLiteral("Goodsid"), created);
        } else {
            lines.setValue(QStringLiteral("Goodsid"), QVariant(), DataSet::Notify::No);
        }
        return;
    }
    // A paused goods item is refused with a notice, and its details are not filled into the line.
    if (row->integer(QStringLiteral("bPasuePur")) != 0) {
        MsginfoBox(QStringLiteral("物品暂停采购!"));
        return;
    }
    const QString goodsId = row->text(QStringLiteral("Goodsid"));
    const std::pair<const char *, const char *> copied[] = {
        {"Goodsid", "Goodsid"}, {"GoodsName", "CName"}, {"Unit", "Unit"}, {"Specs", "Specs"}, {"PdcAddr", "PdcAddr"}};
    for (const auto &[field, column] : copied)
        lines.setValue(QString::fromLatin1(field), row->value(QString::fromLatin1(column)), DataSet::Notify::No);
    const Decimal quote = hooks_.price ? hooks_.price(goodsId) : bill_->GetQuotePrice(goodsId, master.text(QStringLiteral("ProvNo")));
    lines.setValue(QStringLiteral("Price"), quote.toVariant(), DataSet::Notify::No);
    // Rounds quantity and price and fills Amount for the new price, so the figuresChanged hook
    // sees the new values.
    qtyPriceChanged();
    // A quoted price cannot be overwritten; an unquoted one must be typed.
    lines.setValue(QStringLiteral("bchange"), hooks_.price || quote.isZero(), DataSet::Notify::No);
    applyPriceAccess();
    if (hooks_.goodsEntered) hooks_.goodsEntered(goodsId);
}

void SupplierPricedLines::qtyPriceChanged()
{
    if (recomputing_) return;
    recomputing_ = true;
    ResetFlags reset{recomputing_, resolving_};
    DataSet &lines = *bill_->AdsDetail;
    const LogonInfo &l = bill_->logon();
    const StockLineFigures figures = StockLineFigures::of(lines.decimal(QStringLiteral("Qty")),
                                                          lines.decimal(QStringLiteral("Price")), l.pointlen, l.pointlenprc);
    if (figures.qty < Decimal()) {
        refuseShown(QStringLiteral("数量不能小于零!!!!!"));
    }
    lines.setValue(QStringLiteral("Qty"), figures.qty.toVariant(), DataSet::Notify::No);
    lines.setValue(QStringLiteral("Price"), figures.price.toVariant(), DataSet::Notify::No);
    lines.setValue(QStringLiteral("Amount"), figures.amount.toVariant(), DataSet::Notify::No);
    const QString goodsId = lines.text(QStringLiteral("Goodsid"));
    if (!goodsId.isEmpty() && hooks_.figuresChanged) hooks_.figuresChanged(goodsId, figures);
}

void SupplierPricedLines::amountChanged()
{
    if (recomputing_) return;
    recomputing_ = true;
    bool unused = false;
    // Only recomputing_ is cleared here; the second reference points at a local flag.
    ResetFlags reset{recomputing_, unused};
    DataSet &lines = *bill_->AdsDetail;
    const LogonInfo &l = bill_->logon();
    const Decimal qty = lines.decimal(QStringLiteral("Qty"));
    const Decimal price = lines.decimal(QStringLiteral("Price"));
    // Example with a locked price of 2.00 and quantity 3: a typed amount of 9.99 is replaced by
    // 6.00.
    if (!priceEditable()) {
        // A quoted price stands: the amount follows quantity times price.
        lines.setValue(QStringLiteral("Amount"), NumberRules::amount(qty * price, l.pointlen).toVariant(), DataSet::Notify::No);
        return;
    }
    const Decimal amount = NumberRules::amount(lines.decimal(QStringLiteral("Amount")), l.pointlen);
    lines.setValue(QStringLiteral("Amount"), amount.toVariant(), DataSet::Notify::No);
    // An open price is derived from the typed amount, e.g. amount 10 over quantity 4 gives 2.5;
    // with zero quantity but a price, the quantity is derived instead, and with both zero only the
    // rounded amount stays.
    if (!qty.isZero())
        lines.setValue(QStringLiteral("Price"), Decimal::divide(amount, qty, l.pointlenprc).toVariant(), DataSet::Notify::No);
    else if (!price.isZero())
        lines.setValue(QStringLiteral("Qty"), NumberRules::quantity(Decimal::divide(amount, price, l.pointlenprc)).toVariant(),
                       DataSet::Notify::No);
}

} // namespace storeroom
