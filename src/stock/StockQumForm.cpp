/*
 * Builds the direct-transfer bill window, which records goods taken from a supplier straight to a
 * receiving department. The head has six code fields, each with a lookup and a picker button; the
 * registration store-room is only a label and does not change store-room figures. Lines go through
 * SupplierPricedLines without hooks, and a quantity check runs before saving. Audit and unaudit
 * run StockEngine inside runAudit and runUnAudit, with no question asked.
 */
#include "StockQumForm.h"

#include "BillHeadLookups.h"
#include "FieldBinder.h"
#include "ICommonFunction.h"
#include "IMainForm.h"
#include "Interaction.h"
#include "StockEngine.h"

#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace storeroom {
namespace {

// Depart is joined twice: once for the receiving department, and once for the registration
// store-room, whose name is aliased cName. Qumkinds is joined on Qid by plain equality, not
// through lower() like the text codes.
const QString kMasterSql = QStringLiteral(
    "select s.BillNo, s.FDate, s.InoutId, s.Deptid, d.CName DeptName, s.ProvNo, p.ProvCName, s.OrgBillNo, s.InvoiceNo, "
    "s.EmpNo, e.EmpCName EmpcName, s.recEmpNo, r.EmpCName recEmpName, s.Qid, k.Qname QName, s.qDeptid, q.CName cName, "
    "s.GoodsQty, s.GoodsAmt, s.bTrans, s.Transfer, t.EmpCName TransName, s.Creater, c.EmpCName CreateName, s.CreateTime, "
    "s.Remark from StockQum s "
    "left join Depart d on lower(s.Deptid) = lower(d.Departid) "
    "left join Depart q on lower(s.qDeptid) = lower(q.Departid) "
    "left join Provider p on lower(s.ProvNo) = lower(p.ProvNo) "
    "left join Employees e on lower(s.EmpNo) = lower(e.EmpNo) "
    "left join Employees r on lower(s.recEmpNo) = lower(r.EmpNo) "
    "left join Employees c on lower(s.Creater) = lower(c.EmpNo) "
    "left join Employees t on lower(s.Transfer) = lower(t.EmpNo) "
    "left join Qumkinds k on s.Qid = k.Qid "
    "order by s.FDate desc, s.BillNo desc");

// The line query has the same shape as the stock-in one, reading StockQumDtl for the bill named by
// :BillNo.
const QString kDetailSql = QStringLiteral(
    "select d.BillNo, d.ItemNo, d.Goodsid, g.CName GoodsName, g.Specs, g.PdcAddr, d.Unit, d.Qty, d.Price, d.Amount, "
    "d.Remark, d.bchange from StockQumDtl d left join Goods g on lower(d.Goodsid) = lower(g.Goodsid) "
    "where lower(d.BillNo) = lower(:BillNo) order by d.ItemNo");

} // namespace

TFmStockQum::TFmStockQum(QWidget *parent) : TMdFmBaseBill(parent)
{
    setObjectName(QStringLiteral("FmStockQum"));
    setWindowTitle(QStringLiteral("物品直拨"));
    ScopedWait wait(QStringLiteral("正在进入直拨系统,请稍候..."));
    ActSearch->setModuleFile(QStringLiteral("StockMgr.bpl;TFmQryStockQum"));

    // The head.
    QWidget *p = PanelMaster;
    EdBillNo = headLineEdit(p, QStringLiteral("EdBillNo"), true);
    EdFDate = new QDateTimeEdit(p);
    EdFDate->setObjectName(QStringLiteral("EdFDate"));
    EdFDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd hh:mm"));
    EdFDate->setCalendarPopup(true);
    EdDeptid = headLineEdit(p, QStringLiteral("EdDeptid"));
    EdDeptName = headLineEdit(p, QStringLiteral("EdDeptName"), true);
    EdProvNo = headLineEdit(p, QStringLiteral("EdProvNo"));
    EdProvName = headLineEdit(p, QStringLiteral("EdProvName"), true);
    EdOrgBillNo = headLineEdit(p, QStringLiteral("EdOrgBillNo"));
    EdInvoiceNo = headLineEdit(p, QStringLiteral("EdInvoiceNo"));
    EdEmpNo = headLineEdit(p, QStringLiteral("EdEmpNo"));
    EdEmpName = headLineEdit(p, QStringLiteral("EdEmpName"), true);
    EdRecEmpNo = headLineEdit(p, QStringLiteral("EdRecEmpNo"));
    EdRecEmpName = headLineEdit(p, QStringLiteral("EdRecEmpName"), true);
    EdQid = headLineEdit(p, QStringLiteral("EdQid"));
    EdQName = headLineEdit(p, QStringLiteral("EdQName"), true);
    EdqDeptid = headLineEdit(p, QStringLiteral("EdqDeptid"));
    EdqDeptid->setToolTip(QStringLiteral("登记仓库只起登记标识作用，不会影响仓库的数量与金额，也可以置空！"));
    EdqDeptName = headLineEdit(p, QStringLiteral("EdqDeptName"), true);
    EdGoodsQty = headLineEdit(p, QStringLiteral("EdGoodsQty"), true);
    EdGoodsAmt = headLineEdit(p, QStringLiteral("EdGoodsAmt"), true);
    EdRemark = headLineEdit(p, QStringLiteral("EdRemark"));
    EdCreateName = headLineEdit(p, QStringLiteral("EdCreateName"), true);
    BtnDept = headPickButton(p, QStringLiteral("BtnDept"));
    BtnqDept = headPickButton(p, QStringLiteral("BtnqDept"));
    BtnProv = headPickButton(p, QStringLiteral("BtnProv"));
    BtnEmp = headPickButton(p, QStringLiteral("BtnEmp"));
    BtnRecEmp = headPickButton(p, QStringLiteral("BtnRecEmp"));
    BtnQid = headPickButton(p, QStringLiteral("BtnQid"));
    const auto codeBox = headCodeBox;
    auto *grid = new QGridLayout;
    // Puts a caption in the given column and the item in the next one. if constexpr chooses
    // addLayout for the code boxes, which are layouts, and addWidget for plain controls. Captions
    // are read as UTF-8 literals.
    auto place = [&](const char *caption, int row, int column, auto *item) {
        grid->addWidget(new QLabel(QString::fromUtf8(caption), p), row, column);
        if constexpr (std::is_base_of_v<QLayout, std::remove_pointer_t<decltype(item)>>) grid->addLayout(item, row, column + 1);
        else grid->addWidget(item, row, column + 1);
    };
    place("单号：", 0, 0, EdBillNo);
    place("日期：", 0, 2, EdFDate);
    place("方式：", 0, 4, codeBox(EdQid, BtnQid, EdQName));
    place("领用部门：", 1, 0, codeBox(EdDeptid, BtnDept, EdDeptName));
    place("供应商：", 1, 2, codeBox(EdProvNo, BtnProv, EdProvName));
    place("登记仓库：", 1, 4, codeBox(EdqDeptid, BtnqDept, EdqDeptName));
    place("验收：", 2, 0, codeBox(EdEmpNo, BtnEmp, EdEmpName));
    place("领用：", 2, 2, codeBox(EdRecEmpNo, BtnRecEmp, EdRecEmpName));
    place("原始单号：", 2, 4, EdOrgBillNo);
    place("发票号：", 3, 0, EdInvoiceNo);
    place("总数：", 3, 2, EdGoodsQty);
    place("总额：", 3, 4, EdGoodsAmt);
    place("摘要：", 4, 0, EdRemark);
    place("制单：", 4, 4, EdCreateName);
    masterLayout()->addLayout(grid);
    DBGridDetail = new TDBGridehEx(PanelDetail);
    DBGridDetail->setObjectName(QStringLiteral("DBGridDetail"));
    detailLayout()->addWidget(DBGridDetail);
    // A line's goods: its movements for the receiving department.
    showMovementsOnDoubleClick(DBGridDetail, QStringLiteral("Deptid"));

    // Without a master dataset the form keeps its widgets only; lookups_ and lines_ stay null.
    if (!AdsMaster) return;
    BillRegistration bill;
    bill.masterSql = kMasterSql;
    bill.detailSql = kDetailSql;
    bill.masterTypeTables = {QStringLiteral("Provider")};
    bill.masterTable = QStringLiteral("StockQum");
    bill.masterDesc = QStringLiteral("直拨单主表");
    bill.detailTable = QStringLiteral("StockQumDtl");
    bill.detailDesc = QStringLiteral("直拨单明细记录");
    bill.storeField = QStringLiteral("Deptid");
    bill.storeFieldSql = QStringLiteral("s.Deptid");
    bill.grid = DBGridDetail;
    // The field names must match kMasterSql's columns and aliases, such as recEmpName and cName
    // for the registration store-room.
    bill.headControls = {
        {EdBillNo, QStringLiteral("BillNo")},         {EdFDate, QStringLiteral("FDate")},
        {EdDeptid, QStringLiteral("Deptid")},         {EdDeptName, QStringLiteral("DeptName")},
        {EdProvNo, QStringLiteral("ProvNo")},         {EdProvName, QStringLiteral("ProvCName")},
        {EdOrgBillNo, QStringLiteral("OrgBillNo")},   {EdInvoiceNo, QStringLiteral("InvoiceNo")},
        {EdEmpNo, QStringLiteral("EmpNo")},           {EdEmpName, QStringLiteral("EmpcName")},
        {EdRecEmpNo, QStringLiteral("recEmpNo")},     {EdRecEmpName, QStringLiteral("recEmpName")},
        {EdQid, QStringLiteral("Qid")},               {EdQName, QStringLiteral("QName")},
        {EdqDeptid, QStringLiteral("qDeptid")},       {EdqDeptName, QStringLiteral("cName")},
        {EdGoodsQty, QStringLiteral("GoodsQty")},     {EdGoodsAmt, QStringLiteral("GoodsAmt")},
        {EdRemark, QStringLiteral("Remark")},         {EdCreateName, QStringLiteral("CreateName")}};
    declareBill(bill);


    // The same defaults as the stock-in bill, but with InoutId 7. The bill number is filled only
    // when the common-function service is present.
    AdsMaster->addOnNewRecord([this](DataSet &ds) {
        if (ICommonFunction *f = function())
            ds.setValue(QStringLiteral("BillNo"), f->GetBillNo(QStringLiteral("StockQum"), QString()), DataSet::Notify::No);
        ds.setValue(QStringLiteral("FDate"), IInteraction::instance().now(), DataSet::Notify::No);
        ds.setValue(QStringLiteral("InoutId"), 7, DataSet::Notify::No);
    });
    lookups_ = new BillHeadLookups(this);
    // These lookups are added without a check callback, so the receiving department's code gets no
    // store-room right test here, unlike the stock-in store-room.
    lookups_->add(QStringLiteral("Deptid"), HeadCodeKind::Depart, QStringLiteral("DeptName"), QStringLiteral("领用部门"));
    lookups_->add(QStringLiteral("qDeptid"), HeadCodeKind::Depart, QStringLiteral("cName"), QStringLiteral("登记仓库"));
    lookups_->add(QStringLiteral("ProvNo"), HeadCodeKind::Provider, QStringLiteral("ProvCName"), QStringLiteral("供应商"));
    lookups_->add(QStringLiteral("EmpNo"), HeadCodeKind::Employee, QStringLiteral("EmpcName"), QStringLiteral("验收人"));
    lookups_->add(QStringLiteral("recEmpNo"), HeadCodeKind::Employee, QStringLiteral("recEmpName"), QStringLiteral("领用人"));
    lookups_->add(QStringLiteral("Qid"), HeadCodeKind::QumKind, QStringLiteral("QName"), QStringLiteral("方式"));
    const std::pair<QToolButton *, const char *> pickers[] = {{BtnDept, "Deptid"}, {BtnqDept, "qDeptid"}, {BtnProv, "ProvNo"},
                                                              {BtnEmp, "EmpNo"},   {BtnRecEmp, "recEmpNo"}, {BtnQid, "Qid"}};
    // The field name is captured by value, so each button's handler keeps its own field after the
    // loop ends.
    for (const auto &[button, field] : pickers) {
        const QString name = QString::fromLatin1(field);
        connect(button, &QToolButton::clicked, this, [this, name] { guarded([this, name] { lookups_->pick(name); }); });
    }

    // Lines: a new line's price stays closed until a goods without a quote is entered.
    lines_ = new SupplierPricedLines(this, DBGridDetail, EdProvNo, false);
    registerBill();
    lines_->setUpGrid();
}

void TFmStockQum::FormShow()
{
    TMdFmBaseBill::FormShow();
    FbCheck = true; // closed periods are honoured
}

void TFmStockQum::MasterScrolled()
{
    // Only the price rights are reapplied here; with no hint hook, there is no status text to
    // clear.
    if (lines_) lines_->applyPriceAccess();
}

void TFmStockQum::Displayinfo()
{
    const bool edit = FEditModes == EmModify || FEditModes == EmInsert;
    EdFDate->setEnabled(edit);
    // All six pickers follow the edit mode together with the date.
    for (QToolButton *b : {BtnDept, BtnqDept, BtnProv, BtnEmp, BtnRecEmp, BtnQid}) b->setEnabled(edit);
    if (DBGridDetail) DBGridDetail->recalculateFooters();
}

bool TFmStockQum::GoodsDropDownAllowed()
{
    return TMdFmBaseBill::GoodsDropDownAllowed() && lines_->dropDownAllowed();
}

bool TFmStockQum::BeforeSaveBill(QString &msg)
{
    // Line quantities are checked before the base form's save checks, except while browsing.
    if (FEditModes != EmBrowse && !SupplierPricedLines::checkQuantities(*AdsDetail, msg)) return false;
    return TMdFmBaseBill::BeforeSaveBill(msg);
}

bool TFmStockQum::Audit(QString &sMsg)
{
    const QString billNo = AdsMaster->text(QStringLiteral("BillNo"));
    const QString user = logon().UserID;
    // Audit goes straight to auditInStockQum with the bill number and user; no order is involved.
    return runAudit([&](Database &d) { StockEngine(d).auditInStockQum(billNo, user); }, sMsg);
}

bool TFmStockQum::UnAudit(QString &sMsg)
{
    const QString billNo = AdsMaster->text(QStringLiteral("BillNo"));
    const QString user = logon().UserID;
    return runUnAudit([&](Database &d) { StockEngine(d).unAuditStockQum(billNo, user); }, sMsg);
}

} // namespace storeroom
