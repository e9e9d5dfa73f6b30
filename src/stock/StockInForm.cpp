/*
 * Builds the stock-in bill window, which records goods received into a store-room. The constructor
 * lays out the head, binds its controls to the master query, sets new-bill defaults and attaches
 * lookups for the store-room, supplier and accepter. It then hands the line grid to
 * SupplierPricedLines, whose hooks show the last receipt and warn on a price far from it.
 * ActImportExecute can replace the head and lines with those of a purchase order. Audit and
 * unaudit run StockPurchase inside runAudit and runUnAudit; before the audit runs, the clerk may
 * be asked to mark the order completed.
 */
#include "StockInForm.h"

#include "BillHeadLookups.h"
#include "FieldBinder.h"
#include "FormRegistry.h"
#include "ICommonFunction.h"
#include "IMainForm.h"
#include "Interaction.h"
#include "MessageBoxes.h"
#include "NumberRules.h"
#include "StockEngine.h"
#include "StockPurchase.h"

#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QToolBar>
#include <QToolButton>

namespace storeroom {
namespace {

// Every code is joined with lower() on both sides, so codes match whatever their letter case. Left
// joins keep a bill even when a code has no match. The aliases (DeptName, EmpcName, CreateName,
// and so on) are the field names used in headControls.
const QString kMasterSql = QStringLiteral(
    "select s.BillNo, s.FDate, s.InoutId, s.Deptid, d.CName DeptName, s.ProvNo, p.ProvCName, s.OriginNo, s.InvoiceNo, "
    "s.Accepter, e.EmpCName EmpcName, s.bTrans, s.Transfer, s.GoodsQty, s.GoodsAmt, s.Creater, c.EmpCName CreateName, "
    "s.CreateTime, t.EmpCName TransName, s.Remark, s.pBillNo from StockIn s "
    "left join Depart d on lower(s.Deptid) = lower(d.Departid) "
    "left join Provider p on lower(s.ProvNo) = lower(p.ProvNo) "
    "left join Employees e on lower(s.Accepter) = lower(e.EmpNo) "
    "left join Employees c on lower(s.Creater) = lower(c.EmpNo) "
    "left join Employees t on lower(s.Transfer) = lower(t.EmpNo) "
    "order by s.FDate desc, s.BillNo desc");

// Loads the lines of the bill named by :BillNo, matched without regard to letter case, in ItemNo
// order. Goods names, specs and origin come from Goods by the same lowercase match.
const QString kDetailSql = QStringLiteral(
    "select d.BillNo, d.ItemNo, d.Goodsid, g.CName GoodsName, g.Specs, g.PdcAddr, d.Unit, d.Qty, d.Price, d.Amount, "
    "d.Remark, d.bchange from StockInDtl d left join Goods g on lower(d.Goodsid) = lower(g.Goodsid) "
    "where lower(d.BillNo) = lower(:BillNo) order by d.ItemNo");

} // namespace

// The constructor builds the widgets first. Everything that needs the master dataset comes after
// the AdsMaster check.
TFmStockIn::TFmStockIn(QWidget *parent) : TMdFmBaseBill(parent)
{
    setObjectName(QStringLiteral("FmStockIn"));
    setWindowTitle(QStringLiteral("物品入库"));
    ScopedWait wait(QStringLiteral("正在进入入库系统..."));
    ActSearch->setModuleFile(QStringLiteral("StockMgr.bpl;TFmQryStockIn"));

    // The head.
    auto *grid = new QGridLayout;
    EdBillNo = headLineEdit(PanelMaster, QStringLiteral("EdBillNo"), true);
    EdFDate = new QDateTimeEdit(PanelMaster);
    EdFDate->setObjectName(QStringLiteral("EdFDate"));
    EdFDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd hh:mm"));
    EdFDate->setCalendarPopup(true);
    EdDeptid = headLineEdit(PanelMaster, QStringLiteral("EdDeptid"));
    EdDeptName = headLineEdit(PanelMaster, QStringLiteral("EdDeptName"), true);
    EdProvNo = headLineEdit(PanelMaster, QStringLiteral("EdProvNo"));
    EdProvName = headLineEdit(PanelMaster, QStringLiteral("EdProvName"), true);
    EdOriginNo = headLineEdit(PanelMaster, QStringLiteral("EdOriginNo"));
    EdInvoiceNo = headLineEdit(PanelMaster, QStringLiteral("EdInvoiceNo"));
    EdAccepter = headLineEdit(PanelMaster, QStringLiteral("EdAccepter"));
    EdAccepterName = headLineEdit(PanelMaster, QStringLiteral("EdAccepterName"), true);
    EdRemark = headLineEdit(PanelMaster, QStringLiteral("EdRemark"));
    EdpBillNo = headLineEdit(PanelMaster, QStringLiteral("EdpBillNo"), true);
    EdGoodsAmt = headLineEdit(PanelMaster, QStringLiteral("EdGoodsAmt"), true);
    EdCreateName = headLineEdit(PanelMaster, QStringLiteral("EdCreateName"), true);
    BtnDept = headPickButton(PanelMaster, QStringLiteral("BtnDept"));
    BtnProv = headPickButton(PanelMaster, QStringLiteral("BtnProv"));
    BtnAccepter = headPickButton(PanelMaster, QStringLiteral("BtnAccepter"));
    // Each codeBox call places a code edit, its picker button and its name edit together in one
    // grid cell.
    const auto codeBox = headCodeBox;
    auto label = [this](const QString &text) { return new QLabel(text, PanelMaster); };
    grid->addWidget(label(QStringLiteral("单号：")), 0, 0);
    grid->addWidget(EdBillNo, 0, 1);
    grid->addWidget(label(QStringLiteral("日期：")), 0, 2);
    grid->addWidget(EdFDate, 0, 3);
    grid->addWidget(label(QStringLiteral("采购单号：")), 0, 4);
    grid->addWidget(EdpBillNo, 0, 5);
    grid->addWidget(label(QStringLiteral("仓库：")), 1, 0);
    grid->addLayout(codeBox(EdDeptid, BtnDept, EdDeptName), 1, 1);
    grid->addWidget(label(QStringLiteral("供应商：")), 1, 2);
    grid->addLayout(codeBox(EdProvNo, BtnProv, EdProvName), 1, 3);
    grid->addWidget(label(QStringLiteral("验收人：")), 1, 4);
    grid->addLayout(codeBox(EdAccepter, BtnAccepter, EdAccepterName), 1, 5);
    grid->addWidget(label(QStringLiteral("原始单号：")), 2, 0);
    grid->addWidget(EdOriginNo, 2, 1);
    grid->addWidget(label(QStringLiteral("发票号：")), 2, 2);
    grid->addWidget(EdInvoiceNo, 2, 3);
    grid->addWidget(label(QStringLiteral("总额：")), 2, 4);
    grid->addWidget(EdGoodsAmt, 2, 5);
    grid->addWidget(label(QStringLiteral("摘要：")), 3, 0);
    grid->addWidget(EdRemark, 3, 1, 1, 3);
    grid->addWidget(label(QStringLiteral("制单：")), 3, 4);
    grid->addWidget(EdCreateName, 3, 5);
    masterLayout()->addLayout(grid);
    DBGridDetail = new TDBGridehEx(PanelDetail);
    DBGridDetail->setObjectName(QStringLiteral("DBGridDetail"));
    detailLayout()->addWidget(DBGridDetail);
    ActImport = new QAction(QStringLiteral("&R导入"), this);
    ActImport->setObjectName(QStringLiteral("ActImport"));
    ActImport->setToolTip(QStringLiteral("导入采购单"));
    // The import action starts disabled. Displayinfo enables it only while a new bill is being
    // edited.
    ActImport->setEnabled(false);
    addAction(ActImport);
    MdToolBar->insertAction(ActInsertSub, ActImport);
    connect(ActImport, &QAction::triggered, this, [this] { guarded([this] { ActImportExecute(); }); });
    // A line's goods: its movements in the bill's store-room.
    showMovementsOnDoubleClick(DBGridDetail, QStringLiteral("Deptid"));
    connect(BtnDept, &QToolButton::clicked, this, [this] { guarded([this] { pickDepart(); }); });
    connect(BtnProv, &QToolButton::clicked, this, [this] { guarded([this] { pickProvider(); }); });
    connect(BtnAccepter, &QToolButton::clicked, this, [this] { guarded([this] { pickAccepter(); }); });

    // Without a master dataset the form keeps its widgets but registers no bill, no lookups and no
    // line handling. lookups_ and lines_ then stay null.
    if (!AdsMaster) return;
    BillRegistration bill;
    bill.masterSql = kMasterSql;
    bill.detailSql = kDetailSql;
    bill.masterTypeTables = {QStringLiteral("Provider")};
    bill.masterTable = QStringLiteral("StockIn");
    bill.masterDesc = QStringLiteral("入库单主表");
    bill.detailTable = QStringLiteral("StockInDtl");
    bill.detailDesc = QStringLiteral("入库单明细记录");
    bill.storeField = QStringLiteral("Deptid");
    bill.storeFieldSql = QStringLiteral("s.Deptid");
    bill.grid = DBGridDetail;
    // Each pair binds a head control to a field of kMasterSql. The field names must match that
    // query's columns and aliases exactly, such as EmpcName for the accepter's name.
    bill.headControls = {{EdBillNo, QStringLiteral("BillNo")},     {EdFDate, QStringLiteral("FDate")},
                         {EdDeptid, QStringLiteral("Deptid")},     {EdDeptName, QStringLiteral("DeptName")},
                         {EdProvNo, QStringLiteral("ProvNo")},     {EdProvName, QStringLiteral("ProvCName")},
                         {EdOriginNo, QStringLiteral("OriginNo")}, {EdInvoiceNo, QStringLiteral("InvoiceNo")},
                         {EdAccepter, QStringLiteral("Accepter")}, {EdAccepterName, QStringLiteral("EmpcName")},
                         {EdRemark, QStringLiteral("Remark")},     {EdpBillNo, QStringLiteral("pBillNo")},
                         {EdGoodsAmt, QStringLiteral("GoodsAmt")}, {EdCreateName, QStringLiteral("CreateName")}};
    declareBill(bill);

    // New bill: number, date and kind.
    AdsMaster->addOnNewRecord([this](DataSet &ds) {
        ICommonFunction *f = function();
        // The bill number is filled only when the common-function service is available; otherwise
        // BillNo stays empty.
        if (f) ds.setValue(QStringLiteral("BillNo"), f->GetBillNo(QStringLiteral("StockIn"), QString()), DataSet::Notify::No);
        ds.setValue(QStringLiteral("FDate"), IInteraction::instance().now(), DataSet::Notify::No);
        // The same value, 4, is what lastReceipt filters GoodsInout.inoutid on.
        ds.setValue(QStringLiteral("InoutId"), 4, DataSet::Notify::No);
    });
    lookups_ = new BillHeadLookups(this);
    // Only a store-room the operator may use.
    lookups_->add(QStringLiteral("Deptid"), HeadCodeKind::Depart, QStringLiteral("DeptName"), QStringLiteral("仓库"), [this](const QString &code) {
        // A code passes when the operator has the all-store-rooms flag, or when CheckckPriv
        // accepts it against the operator's store-room list. Otherwise refuseShown gets a message
        // naming the code.
        if (logon().bckAcc || (function() && function()->CheckckPriv(code, logon().sCkAcclst))) return;
        const QString msg = QStringLiteral("请确定您对[") + code + QStringLiteral("-仓库]有访问权限!");
        refuseShown(msg);
    });
    lookups_->add(QStringLiteral("ProvNo"), HeadCodeKind::Provider, QStringLiteral("ProvCName"), QStringLiteral("供应商"));
    lookups_->add(QStringLiteral("Accepter"), HeadCodeKind::Employee, QStringLiteral("EmpcName"), QStringLiteral("验收人"));

    // Lines.
    SupplierPricedLines::Hooks hooks;
    // When a goods code is entered on a line, the status panel shows that goods' last receipt into
    // the head's store-room.
    hooks.goodsEntered = [this](const QString &goodsId) {
        MdStatuePanel2->setText(lastReceipt(goodsId, AdsMaster->text(QStringLiteral("Deptid"))));
    };
    hooks.figuresChanged = [this](const QString &goodsId, const StockLineFigures &f) { checkLastPrice(goodsId, f); };
    lines_ = new SupplierPricedLines(this, DBGridDetail, EdProvNo, true, hooks);
    // A line with a non-zero amount and a non-zero price but a zero quantity cannot be posted. For
    // example, Qty 0, Price 5, Amount 10 is refused. An all-zero line passes, and so does a zero
    // quantity whose price or amount is zero.
    AdsDetail->addBeforePost([](DataSet &ds) {
        if (!ds.decimal(QStringLiteral("Amount")).isZero() && !ds.decimal(QStringLiteral("Price")).isZero()
            && ds.decimal(QStringLiteral("Qty")).isZero()) {
            MsgErrBox(QStringLiteral("数量不能为零!"));
            return false;
        }
        return true;
    });
    registerBill();
    lines_->setUpGrid();
}

void TFmStockIn::FormShow()
{
    TMdFmBaseBill::FormShow();
    FbCheck = true; // closed periods are honoured
}

void TFmStockIn::MasterScrolled()
{
    // Switching bills clears the previous bill's last-receipt hint and reapplies the price-column
    // rights for the new bill.
    MdStatuePanel2->clear();
    if (lines_) lines_->applyPriceAccess();
}

void TFmStockIn::Displayinfo()
{
    const bool edit = FEditModes == EmModify || FEditModes == EmInsert;
    EdFDate->setEnabled(edit);
    for (QToolButton *b : {BtnDept, BtnProv, BtnAccepter}) b->setEnabled(edit);
    // Import needs both an edit mode and OldNew, so an existing bill being modified cannot import.
    if (ActImport) ActImport->setEnabled(edit && OldNew);
    if (DBGridDetail) DBGridDetail->recalculateFooters();
}

// ---- head --------------------------------------------------------------------

void TFmStockIn::pickDepart() { lookups_->pick(QStringLiteral("Deptid")); }

void TFmStockIn::pickProvider() { lookups_->pick(QStringLiteral("ProvNo")); }

void TFmStockIn::pickAccepter() { lookups_->pick(QStringLiteral("Accepter")); }

void TFmStockIn::ActImportExecute()
{
    // Import is only allowed while editing and only when the common-function service is present to
    // open the dialog.
    if ((FEditModes != EmInsert && FEditModes != EmModify) || !function()) return;
    QVariantList args;
    // Stops when the dialog is cancelled or returns no order number. In that case nothing on the
    // bill has changed yet.
    if (!function()->OpenDialog(DtlSelectProvBill, args).toBool() || args.value(0).toString().isEmpty()) return;
    const QString deptId = args.value(1).toString();
    // The order's store-room goes through the same right check as a typed store-room. A refusal
    // leaves the bill untouched.
    if (!logon().bckAcc && !function()->CheckckPriv(deptId, logon().sCkAcclst)) {
        MsgErrBox(QStringLiteral("请确定您对[") + deptId + QStringLiteral("-仓库]有访问权限!"));
        return;
    }
    // Argument indexes 0 to 4 fill the order number, store-room and supplier codes and their
    // names. The names are taken from the dialog as given, not looked up again.
    const std::pair<const char *, int> head[] = {{"pBillNo", 0}, {"Deptid", 1}, {"DeptName", 2}, {"ProvNo", 3}, {"ProvCName", 4}};
    for (const auto &[field, index] : head)
        AdsMaster->setValue(QString::fromLatin1(field), args.value(index), DataSet::Notify::No);
    // A line still being edited is cancelled first. The existing lines are then deleted from the
    // last one up, and the loop stops if a delete fails so it cannot repeat forever.
    if (AdsDetail->isEditing()) AdsDetail->cancel();
    while (!AdsDetail->isEmpty()) {
        AdsDetail->last();
        if (!AdsDetail->deleteRow()) break;
    }
    ScopedWait wait(QStringLiteral("正在导入明细,请稍候..."));
    const bool takeAll = args.value(8).toBool();
    QSet<qlonglong> marked;
    for (const QVariant &item : args.value(7).toList()) marked.insert(item.toLongLong());
    for (const QVariant &lineValue : args.value(6).toList()) {
        const QVariantMap line = lineValue.toMap();
        if (!takeAll && !marked.contains(line.value(QStringLiteral("ItemNo")).toLongLong())) continue;
        // If a line cannot be appended, the remaining order lines are skipped, and the lines
        // already imported stay.
        if (!AdsDetail->append()) break;
        // The same handlers as typing: goods looked up, amount from quantity and price,
        // and the order's amount deriving the price.
        for (const char *field : {"Goodsid", "GoodsName", "Specs", "PdcAddr", "Unit", "Qty", "Price", "Amount", "Remark"}) {
            const QString name = QString::fromLatin1(field);
            // Only fields present in the order's line map are set. Setting Qty and Price before
            // Amount lets the handlers derive the price from the order's amount last.
            if (line.contains(name)) AdsDetail->setValue(name, line.value(name));
        }
        // Each imported line is posted on its own, so the before-post quantity check applies to
        // it.
        AdsDetail->post();
    }
    DBGridDetail->recalculateFooters();
}

// ---- lines -------------------------------------------------------------------

QString TFmStockIn::lastReceipt(const QString &goodsId, const QString &deptId, Decimal *lastPrice)
{
    // Reads the single newest GoodsInout row with inoutid 4 for the goods, taking the later
    // gdsinno on equal dates. The store-room is matched as an escaped LIKE prefix. An empty deptId
    // gives the pattern "%", which matches every store-room.
    const auto row = db().selectOne(
        QStringLiteral("select g.Fdate, g.Goodsid, g1.CName GoodsName, d.CName DeptName, g.Price, g.Qty, g.Amount "
                       "from GoodsInout g join Depart d on lower(g.Deptid) = lower(d.Departid) "
                       "join Goods g1 on lower(g.Goodsid) = lower(g1.Goodsid) "
                       "where lower(g.Goodsid) = lower(?) and g.inoutid = 4 and lower(g.Deptid) like lower(?) escape '\\' "
                       "order by g.Fdate desc, g.gdsinno desc limit 1"),
        {goodsId, SqlDialect::escapeLike(deptId) + u'%'});
    // With no earlier receipt, lastPrice is set to a zero Decimal and the hint text is empty.
    if (lastPrice) *lastPrice = row ? row->decimal(QStringLiteral("Price")) : Decimal();
    if (!row) return {};
    return QStringLiteral("上次入库:%1][数量:%2][单价:%3][金额:%4][日期:%5]")
        .arg(row->text(QStringLiteral("GoodsName")), row->decimal(QStringLiteral("Qty")).toString(2),
             row->decimal(QStringLiteral("Price")).toString(2), row->decimal(QStringLiteral("Amount")).toString(2),
             row->dateTime(QStringLiteral("Fdate")).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
}

void TFmStockIn::checkLastPrice(const QString &goodsId, const StockLineFigures &figures)
{
    // No price yet (0, to be typed) is nothing to warn about; a price already
    // warned about on this line is not warned about again for a new quantity.
    if (figures.price.isZero()) return;
    // The key joins item number, goods and price, for example "3|G01|12.5". It is stored only
    // after a warning is shown, so a price that raised no warning is checked again on each change.
    const QString warned = AdsDetail->text(QStringLiteral("ItemNo")) + u'|' + goodsId + u'|' + figures.price.toString();
    if (warned == lastPriceWarned_) return;
    const int places = logon().pointlenprc;
    Decimal lastPrice;
    lastReceipt(goodsId, AdsMaster->text(QStringLiteral("Deptid")), &lastPrice);
    // Warns only when there is a positive earlier price and the two prices differ by more than 1
    // in price units. For example, with a last price of 10, a price of 11.5 warns and 10.8 does
    // not.
    if (lastPrice > Decimal() && (lastPrice - figures.price).abs() > Decimal(1)) {
        lastPriceWarned_ = warned;
        MsginfoBox(QStringLiteral("注意:\r\n本次入库单价与上次入库单价相差太多\r\n请检查是否入错?\r\n上次单价:")
                   + lastPrice.toString(places) + QStringLiteral("\r\n本次单价:") + figures.price.toString(places));
    }
}

bool TFmStockIn::GoodsDropDownAllowed()
{
    // The goods drop-down opens only when both the base form and the line handler allow it.
    return TMdFmBaseBill::GoodsDropDownAllowed() && lines_->dropDownAllowed();
}

bool TFmStockIn::BeforeSaveBill(QString &msg)
{
    // Line quantities are checked in every mode except browsing. A failure stops the save before
    // the base form's checks run.
    if (FEditModes != EmBrowse && !SupplierPricedLines::checkQuantities(*AdsDetail, msg)) return false;
    return TMdFmBaseBill::BeforeSaveBill(msg);
}

// ---- audit -------------------------------------------------------------------

bool TFmStockIn::Audit(QString &sMsg)
{
    const QString billNo = AdsMaster->text(QStringLiteral("BillNo"));
    const QString user = logon().UserID;
    // The order the receipt completes is marked completed only if the clerk says so.
    bool markCompleted = false;
    // The question is asked before runAudit starts, so the answer is fixed before the database
    // work begins. It is asked only when the bill is linked to an order and completes() holds; any
    // answer other than MrYes leaves the order as it is.
    if (const auto receipt = StockPurchase(db()).orderReceipt(billNo); receipt && receipt->completes())
        markCompleted = MsgYesnoBox(QStringLiteral("入库数量大于等于采购数量,是否标志采购单[") + receipt->orderNo
                                    + QStringLiteral("]为完成状态?"))
            == MrYes;
    // runAudit supplies the Database the audit runs on. The lambda's captures by reference are
    // only used during this call.
    return runAudit([&](Database &d) { StockPurchase(d).auditReceipt(billNo, user, markCompleted); }, sMsg);
}

bool TFmStockIn::UnAudit(QString &sMsg)
{
    const QString billNo = AdsMaster->text(QStringLiteral("BillNo"));
    const QString user = logon().UserID;
    // Unaudit asks nothing; StockPurchase reverses the receipt for the bill number and user.
    return runUnAudit([&](Database &d) { StockPurchase(d).unAuditReceipt(billNo, user); }, sMsg);
}

} // namespace storeroom
