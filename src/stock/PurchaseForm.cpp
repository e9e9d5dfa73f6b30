/*
 * Builds the purchase-order window: header fields, a state button and a line grid, all bound to
 * the PurChase master and purchaseDtl detail statements through one BillRegistration. A new order
 * gets a number and today's dates. Header codes are checked through lookups. Entering a goods on a
 * line fills its stock limits, stock on hand and up to three recent receipt prices. The "<<"
 * action writes the order state straight to the database and reloads. Audit and unaudit flip
 * bTrans under a row lock, and each refuses when the stored state is not the one it expects.
 */
#include "PurchaseForm.h"

#include "BillHeadLookups.h"
#include "FieldBinder.h"
#include "ICommonFunction.h"
#include "IMainForm.h"
#include "Interaction.h"
#include "MessageBoxes.h"
#include "StockEngine.h"
#include "SupplierPricedLines.h"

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

// Lists every order with its names filled in. Codes match case-insensitively, and the left joins
// keep orders whose supplier, employee or department code has no match; those show an empty name.
// iState + 0 gives the state as a plain number named OrderState, the field that EdState and
// Displayinfo read. Newest created comes first, with ties broken by bill number descending.
const QString kMasterSql = QStringLiteral(
    "select p.BillNo, p.ProvNo, v.ProvCName ProvName, p.EmpNo, e.EmpCName EmpcName, p.FDate, p.CreateTime, p.Deptid, "
    "d.CName DeptName, p.reqDeptid, r.CName reqdeptname, p.GoodsQty, p.GoodsAmt, p.PurQty, p.purAmt, p.iState, "
    "p.iState + 0 OrderState, "
    "p.iPayState, p.bTrans, p.Transfer, t.EmpCName TransName, p.Creater, c.EmpCName CreateName, p.Remark, p.pDate "
    "from PurChase p "
    "left join Provider v on lower(p.ProvNo) = lower(v.ProvNo) "
    "left join Employees e on lower(p.EmpNo) = lower(e.EmpNo) "
    "left join Depart d on lower(p.Deptid) = lower(d.Departid) "
    "left join Depart r on lower(p.reqDeptid) = lower(r.Departid) "
    "left join Employees c on lower(p.Creater) = lower(c.EmpNo) "
    "left join Employees t on lower(p.Transfer) = lower(t.EmpNo) "
    "order by p.CreateTime desc, p.BillNo desc");

// bchange is not stored: order prices always stay editable.
const QString kDetailSql = QStringLiteral(
    "select d.BillNo, d.ItemNo, d.Goodsid, g.CName GoodsName, g.Specs, g.PdcAddr, d.Unit, d.minqty, d.maxqty, d.curQty, "
    "d.price1, d.price2, d.price3, d.Price, d.Qty, d.Amount, d.Remark, 1 bchange "
    "from purchaseDtl d left join Goods g on lower(d.Goodsid) = lower(g.Goodsid) "
    "where lower(d.BillNo) = lower(:BillNo) order by d.ItemNo");

// Legend shown beside the state field; its numbers are the ones stateLabel and ActStateExecute
// accept.
const QString kStateLegend = QStringLiteral("(0=采购,1=完成,2=未完成,3=作废)");

} // namespace

TFmPurchase::TFmPurchase(QWidget *parent) : TMdFmBaseBill(parent)
{
    setObjectName(QStringLiteral("FmPurchase"));
    setWindowTitle(QStringLiteral("物品采购单"));
    // Kept until the constructor returns, so its message covers all the widget and binding set-up
    // below.
    ScopedWait wait(QStringLiteral("正在进入出库系统..."));
    ActSearch->setModuleFile(QStringLiteral("StockMgr.bpl;TFmQryPurchase"));

    auto *heading = new QLabel(QStringLiteral("  采 购 单  "), PanelMaster);
    heading->setObjectName(QStringLiteral("LbHeading"));
    heading->setAlignment(Qt::AlignCenter);
    QFont headingFont = heading->font();
    headingFont.setPointSize(headingFont.pointSize() + 6);
    headingFont.setBold(true);
    heading->setFont(headingFont);
    masterLayout()->addWidget(heading);

    // The order and delivery date editors show only the day and open a calendar.
    auto dateEdit = [this](const QString &name) {
        auto *e = new QDateTimeEdit(PanelMaster);
        e->setObjectName(name);
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        e->setCalendarPopup(true);
        return e;
    };
    EdBillNo = headLineEdit(PanelMaster, QStringLiteral("EdBillNo"), true);
    EdCreateTime = dateEdit(QStringLiteral("EdCreateTime"));
    EdFdate = dateEdit(QStringLiteral("EdFdate"));
    EdDeptid = headLineEdit(PanelMaster, QStringLiteral("EdDeptid"));
    EdDeptName = headLineEdit(PanelMaster, QStringLiteral("EdDeptName"), true);
    EdProvNo = headLineEdit(PanelMaster, QStringLiteral("EdProvNo"));
    EdProvName = headLineEdit(PanelMaster, QStringLiteral("EdProvName"), true);
    EdEmpNo = headLineEdit(PanelMaster, QStringLiteral("EdEmpNo"));
    EdEmpName = headLineEdit(PanelMaster, QStringLiteral("EdEmpName"), true);
    EdReqDeptid = headLineEdit(PanelMaster, QStringLiteral("EdReqDeptid"));
    EdReqDeptName = headLineEdit(PanelMaster, QStringLiteral("EdReqDeptName"), true);
    EdGoodsQty = headLineEdit(PanelMaster, QStringLiteral("EdGoodsQty"), true);
    EdGoodsAmt = headLineEdit(PanelMaster, QStringLiteral("EdGoodsAmt"), true);
    EdPurQty = headLineEdit(PanelMaster, QStringLiteral("EdPurQty"), true);
    EdPurAmt = headLineEdit(PanelMaster, QStringLiteral("EdPurAmt"), true);
    EdState = headLineEdit(PanelMaster, QStringLiteral("EdState"), true);
    EdRemark = headLineEdit(PanelMaster, QStringLiteral("EdRemark"));
    EdCreateName = headLineEdit(PanelMaster, QStringLiteral("EdCreateName"), true);
    BtnDept = headPickButton(PanelMaster, QStringLiteral("BtnDept"));
    BtnProv = headPickButton(PanelMaster, QStringLiteral("BtnProv"));
    BtnEmp = headPickButton(PanelMaster, QStringLiteral("BtnEmp"));
    BtnReqDept = headPickButton(PanelMaster, QStringLiteral("BtnReqDept"));
    LbState = new QLabel(PanelMaster);
    LbState->setObjectName(QStringLiteral("LbState"));
    LbPayState = new QLabel(PanelMaster);
    LbPayState->setObjectName(QStringLiteral("LbPayState"));

    // The state action is built before the layout so that btnState can take it as its default
    // action; like the pick buttons, its trigger goes through guarded.
    ActState = new QAction(QStringLiteral("<<"), this);
    ActState->setObjectName(QStringLiteral("ActState"));
    ActState->setToolTip(QStringLiteral("更改采购单状态"));
    addAction(ActState);
    connect(ActState, &QAction::triggered, this, [this] { guarded([this] { ActStateExecute(); }); });
    auto *btnState = new QToolButton(PanelMaster);
    btnState->setObjectName(QStringLiteral("BtnState"));
    btnState->setDefaultAction(ActState);

    // Header layout of five rows in six columns; each code field shares a box with its pick button
    // and its name field.
    auto *grid = new QGridLayout;
    auto label = [this](const QString &text) { return new QLabel(text, PanelMaster); };
    grid->addWidget(label(QStringLiteral("单号：")), 0, 0);
    grid->addWidget(EdBillNo, 0, 1);
    grid->addWidget(label(QStringLiteral("日期：")), 0, 2);
    grid->addWidget(EdCreateTime, 0, 3);
    grid->addWidget(label(QStringLiteral("交货日期：")), 0, 4);
    grid->addWidget(EdFdate, 0, 5);
    grid->addWidget(label(QStringLiteral("仓库：")), 1, 0);
    grid->addLayout(headCodeBox(EdDeptid, BtnDept, EdDeptName), 1, 1);
    grid->addWidget(label(QStringLiteral("供应商：")), 1, 2);
    grid->addLayout(headCodeBox(EdProvNo, BtnProv, EdProvName), 1, 3);
    grid->addWidget(label(QStringLiteral("采购员：")), 1, 4);
    grid->addLayout(headCodeBox(EdEmpNo, BtnEmp, EdEmpName), 1, 5);
    grid->addWidget(label(QStringLiteral("申请部门：")), 2, 0);
    grid->addLayout(headCodeBox(EdReqDeptid, BtnReqDept, EdReqDeptName), 2, 1);
    grid->addWidget(label(QStringLiteral("物品总额/总数：")), 2, 2);
    auto *totals = new QHBoxLayout;
    totals->addWidget(EdGoodsAmt);
    totals->addWidget(EdGoodsQty);
    grid->addLayout(totals, 2, 3);
    grid->addWidget(label(QStringLiteral("定单状态：")), 2, 4);
    auto *state = new QHBoxLayout;
    state->addWidget(EdState);
    state->addWidget(btnState);
    state->addWidget(LbState);
    state->addWidget(label(kStateLegend));
    grid->addLayout(state, 2, 5);
    grid->addWidget(label(QStringLiteral("到货数量：")), 3, 0);
    grid->addWidget(EdPurQty, 3, 1);
    grid->addWidget(label(QStringLiteral("到货金额：")), 3, 2);
    grid->addWidget(EdPurAmt, 3, 3);
    grid->addWidget(label(QStringLiteral("付款情况")), 3, 4);
    grid->addWidget(LbPayState, 3, 5);
    grid->addWidget(label(QStringLiteral("摘要：")), 4, 0);
    grid->addWidget(EdRemark, 4, 1, 1, 3);
    grid->addWidget(label(QStringLiteral("制单：")), 4, 4);
    grid->addWidget(EdCreateName, 4, 5);
    masterLayout()->addLayout(grid);
    DBGridDetail = new TDBGridehEx(PanelDetail);
    DBGridDetail->setObjectName(QStringLiteral("DBGridDetail"));
    detailLayout()->addWidget(DBGridDetail);

    // A line's goods: its movements in the order's store-room.
    showMovementsOnDoubleClick(DBGridDetail, QStringLiteral("Deptid"));

    // Without a master data set the window keeps its widgets but gets no bill registration,
    // new-record defaults, lookups or line handling.
    if (!AdsMaster) return;
    BillRegistration bill;
    bill.masterSql = kMasterSql;
    bill.detailSql = kDetailSql;
    bill.masterTypeTables = {QStringLiteral("Provider")};
    bill.masterTable = QStringLiteral("Purchase");
    bill.masterDesc = QStringLiteral("采购单主表");
    bill.detailTable = QStringLiteral("PurchaseDtl");
    bill.detailDesc = QStringLiteral("出库单明细记录");
    bill.masterSaveTable = QStringLiteral("PurChase");
    bill.detailSaveTable = QStringLiteral("purchaseDtl");
    // storeFieldSql names the same store-room field the way the master statement does, with the p
    // alias.
    bill.storeField = QStringLiteral("Deptid");
    bill.storeFieldSql = QStringLiteral("p.Deptid");
    bill.grid = DBGridDetail;
    // Pairs each header control with the master field it shows; each name must match a column of
    // kMasterSql, for example EdState with OrderState rather than iState.
    bill.headControls = {
        {EdBillNo, QStringLiteral("BillNo")},          {EdCreateTime, QStringLiteral("CreateTime")},
        {EdFdate, QStringLiteral("FDate")},            {EdDeptid, QStringLiteral("Deptid")},
        {EdDeptName, QStringLiteral("DeptName")},      {EdProvNo, QStringLiteral("ProvNo")},
        {EdProvName, QStringLiteral("ProvName")},      {EdEmpNo, QStringLiteral("EmpNo")},
        {EdEmpName, QStringLiteral("EmpcName")},       {EdReqDeptid, QStringLiteral("reqDeptid")},
        {EdReqDeptName, QStringLiteral("reqdeptname")}, {EdGoodsQty, QStringLiteral("GoodsQty")},
        {EdGoodsAmt, QStringLiteral("GoodsAmt")},      {EdPurQty, QStringLiteral("PurQty")},
        {EdPurAmt, QStringLiteral("purAmt")},          {EdState, QStringLiteral("OrderState")},
        {EdRemark, QStringLiteral("Remark")},          {EdCreateName, QStringLiteral("CreateName")}};
    declareBill(bill);


    // New order: number, and today as order and delivery date.
    AdsMaster->addOnNewRecord([this](DataSet &ds) {
        // Without the common function interface, the new order gets no number here.
        if (ICommonFunction *f = function())
            ds.setValue(QStringLiteral("BillNo"), f->GetBillNo(QStringLiteral("Purchase"), QString()), DataSet::Notify::No);
        // Uses today at midnight, so both dates carry no time of day. The values are set without
        // notification so that field-change handlers do not run while the record is created. State
        // 0 and an unpaid flag make the labels read 采购 and 未付.
        const QDateTime today = IInteraction::instance().now().date().startOfDay();
        ds.setValue(QStringLiteral("FDate"), today, DataSet::Notify::No);
        ds.setValue(QStringLiteral("CreateTime"), today, DataSet::Notify::No);
        ds.setValue(QStringLiteral("OrderState"), 0, DataSet::Notify::No);
        ds.setValue(QStringLiteral("iPayState"), false, DataSet::Notify::No);
    });
    lookups_ = new BillHeadLookups(this);
    // Store-room check: users with bckAcc pass, and others pass only when CheckckPriv accepts the
    // code against their sCkAcclst. Otherwise, including when function() is null, refuseShown is
    // called with a message naming the code.
    lookups_->add(QStringLiteral("Deptid"), HeadCodeKind::Depart, QStringLiteral("DeptName"), QStringLiteral("仓库"), [this](const QString &code) {
        if (logon().bckAcc || (function() && function()->CheckckPriv(code, logon().sCkAcclst))) return;
        const QString msg = QStringLiteral("请确定您对[") + code + QStringLiteral("-仓库]有访问权限!");
        refuseShown(msg);
    });
    lookups_->add(QStringLiteral("ProvNo"), HeadCodeKind::Provider, QStringLiteral("ProvName"), QStringLiteral("供应商"));
    lookups_->add(QStringLiteral("EmpNo"), HeadCodeKind::Employee, QStringLiteral("EmpcName"), QStringLiteral("采购员"));
    lookups_->add(QStringLiteral("reqDeptid"), HeadCodeKind::Depart, QStringLiteral("reqdeptname"), QStringLiteral("申请部门"));
    // Each pick button opens the lookup registered above for its field, so the field names here
    // must match those given to add.
    connect(BtnDept, &QToolButton::clicked, this, [this] { guarded([this] { lookups_->pick(QStringLiteral("Deptid")); }); });
    connect(BtnProv, &QToolButton::clicked, this, [this] { guarded([this] { lookups_->pick(QStringLiteral("ProvNo")); }); });
    connect(BtnEmp, &QToolButton::clicked, this, [this] { guarded([this] { lookups_->pick(QStringLiteral("EmpNo")); }); });
    connect(BtnReqDept, &QToolButton::clicked, this, [this] { guarded([this] { lookups_->pick(QStringLiteral("reqDeptid")); }); });

    // Lines: the purchase price of the store-room, not a supplier's quote.
    SupplierPricedLines::Hooks hooks;
    // Lines may be entered without a supplier in the header.
    hooks.supplierRequired = false;
    // The line price comes from the stock engine for this goods in the store-room that the master
    // holds when the price is asked for.
    hooks.price = [this](const QString &goodsId) {
        return StockEngine(db()).goodsPrice(goodsId, 0, AdsMaster->text(QStringLiteral("Deptid")));
    };
    // Once a goods is entered, fillGoodsFacts adds its stock limits, stock on hand and reference
    // prices.
    hooks.goodsEntered = [this](const QString &goodsId) { fillGoodsFacts(goodsId); };
    lines_ = new SupplierPricedLines(this, DBGridDetail, EdProvNo, true, hooks);
    registerBill();
    lines_->setUpGrid();
    // These six columns hold values that fillGoodsFacts fills, so they are made read-only once
    // setUpGrid has laid out the grid.
    for (const char *f : {"minqty", "maxqty", "curQty", "price1", "price2", "price3"})
        DBGridDetail->setColumnReadOnly(QString::fromLatin1(f), true);
    // Brings the labels and button states in line with the current data before the window is
    // shown.
    Displayinfo();
}

void TFmPurchase::FormShow()
{
    TMdFmBaseBill::FormShow();
    // Set after the base FormShow, so that call cannot leave it otherwise.
    FbCheck = true; // closed periods are honoured
}

// For example, stateLabel(2) gives ("***(未完成)", "lime"). Any value outside 0..3 gives two empty
// strings, which Displayinfo turns into a blank label with no style.
QPair<QString, QString> TFmPurchase::stateLabel(int state)
{
    switch (state) {
    case 0: return {QStringLiteral("***(采购)"), QStringLiteral("black")};
    case 1: return {QStringLiteral("***(完成)"), QStringLiteral("blue")};
    case 2: return {QStringLiteral("***(未完成)"), QStringLiteral("lime")};
    case 3: return {QStringLiteral("***(作废)"), QStringLiteral("red")};
    default: return {};
    }
}

void TFmPurchase::Displayinfo()
{
    if (!AdsMaster || !LbState) return;
    // The date editors and pick buttons follow the edit mode and are enabled only while modifying
    // or inserting.
    const bool edit = FEditModes == EmModify || FEditModes == EmInsert;
    EdCreateTime->setEnabled(edit);
    EdFdate->setEnabled(edit);
    for (QToolButton *b : {BtnDept, BtnProv, BtnEmp, BtnReqDept}) b->setEnabled(edit);
    // With no open, non-empty master, the state action is off and both labels are cleared.
    const bool has = AdsMaster->isOpen() && !AdsMaster->isEmpty();
    // State changes are offered only while browsing, the same condition ActStateExecute checks.
    ActState->setEnabled(has && FEditModes == EmBrowse);
    const auto [text, colour] = has ? stateLabel(int(AdsMaster->integer(QStringLiteral("OrderState")))) : QPair<QString, QString>();
    LbState->setText(text);
    // An empty colour clears the style sheet so a previous colour does not linger; state 1 gives
    // "color: blue".
    LbState->setStyleSheet(colour.isEmpty() ? QString() : QStringLiteral("color: ") + colour);
    LbPayState->setText(!has ? QString() : AdsMaster->flag(QStringLiteral("iPayState")) ? QStringLiteral("已付") : QStringLiteral("未付"));
    // Footer totals are recomputed on every refresh.
    if (DBGridDetail) DBGridDetail->recalculateFooters();
}

// ---- lines -------------------------------------------------------------------

void TFmPurchase::fillGoodsFacts(const QString &goodsId)
{
    // Fills the current line's derived columns for goodsId, all without notification so no
    // field-change handler runs. Min and max stock are written only when the goods row exists;
    // otherwise they keep their values.
    Database &d = db();
    DataSet &lines = *AdsDetail;
    if (const auto goods = d.selectOne(QStringLiteral("select MinStock, MaxStock from Goods where lower(Goodsid) = lower(?)"), {goodsId})) {
        lines.setValue(QStringLiteral("minqty"), goods->decimal(QStringLiteral("MinStock")).toVariant(), DataSet::Notify::No);
        lines.setValue(QStringLiteral("maxqty"), goods->decimal(QStringLiteral("MaxStock")).toVariant(), DataSet::Notify::No);
    }
    // Stock on hand sums Qty over every GoodsStock row of the goods, with no store-room condition;
    // coalesce makes it 0 when there are no rows.
    const Decimal stock = Decimal::fromVariant(
        d.scalar(QStringLiteral("select coalesce(sum(Qty), 0) from GoodsStock where lower(Goodsid) = lower(?)"), {goodsId}));
    lines.setValue(QStringLiteral("curQty"), stock.toVariant(), DataSet::Notify::No);
    // price1 to price3 receive the reference texts in order; when fewer than three exist, the
    // remaining columns are left as they were.
    const QStringList refs = referencePrices(goodsId);
    for (int i = 0; i < refs.size(); ++i) lines.setValue(QStringLiteral("price%1").arg(i + 1), refs.at(i), DataSet::Notify::No);
}

QStringList TFmPurchase::referencePrices(const QString &goodsId)
{
    // Reads GoodsInout rows of the goods with inoutid = 4, a non-empty supplier code and Qty >= 0,
    // joined to their supplier. Rows come newest first by date and then by gdsinno, and at most
    // 1000 are read.
    const RowSet rows = db().select(
        QStringLiteral("select g.Fdate, p.ProvCName, g.Price from GoodsInout g "
                       "join Provider p on lower(g.provno) = lower(p.ProvNo) "
                       "where g.inoutid = 4 and lower(g.Goodsid) = lower(?) and g.provno <> '' and g.Qty >= 0 "
                       "order by g.Fdate desc, g.gdsinno desc limit 1000"),
        {goodsId});
    // One text per supplier, day and price.
    QStringList out;
    // Duplicates are judged on the finished text, so rows with the same supplier name, month, day
    // and price count once.
    QSet<QString> seen;
    for (const Row &r : rows) {
        const QDate day = r.dateTime(QStringLiteral("Fdate")).date();
        // The year is dropped and month and day are not padded. A receipt from supplier S on 3 May
        // reads "(S)5.3 /" followed by the price's text, and the same day in different years gives
        // the same text.
        const QString pp = QStringLiteral("(%1)%2.%3").arg(r.text(QStringLiteral("ProvCName"))).arg(day.month()).arg(day.day());
        const QString text = pp + QStringLiteral(" /") + r.decimal(QStringLiteral("Price")).toString();
        if (seen.contains(text)) continue;
        seen.insert(text);
        out << text;
        // Stops at three distinct texts; with fewer rows the list is shorter, and it is empty when
        // no rows match.
        if (out.size() == 3) break;
    }
    return out;
}

// ---- state -------------------------------------------------------------------

void TFmPurchase::ActStateExecute()
{
    // Acts only on a current order while browsing; otherwise nothing happens.
    if (!AdsMaster || AdsMaster->isEmpty() || FEditModes != EmBrowse) return;
    QString typed;
    // A cancelled prompt ends here with no change.
    if (!IInteraction::instance().inputText(QStringLiteral("提示"),
                                            QStringLiteral("请输入采购单标志(0=采购,1=完成,2=未完成,3=作废)\r请输入(0..3)"), typed,
                                            false))
        return;
    bool ok = false;
    // Surrounding spaces are ignored: "2" becomes 2, while "x" or an empty answer fails and is
    // reported.
    const int state = typed.trimmed().toInt(&ok);
    if (!ok) {
        MsgErrBox(QStringLiteral("输入不正确"));
        return;
    }
    // A number outside 0..3 ends the action with no message and no write.
    if (state < 0 || state > 3) return;
    try {
        // Writes the state straight to the database by bill number, matched case-insensitively,
        // outside the edit cycle and whatever the audit flag is.
        db().exec(QStringLiteral("update PurChase set iState = ? where lower(BillNo) = lower(?)"),
                  {state, AdsMaster->text(QStringLiteral("BillNo"))});
    } catch (const StoreroomError &e) {
        // A database error is shown, and the window keeps its data without reloading.
        MsgErrBox(e.message());
        return;
    }
    // The key is remembered before reloading so that the same order is current again, showing its
    // new state.
    RememberKey();
    ReloadAndLocate();
}

// ---- audit -------------------------------------------------------------------

void TFmPurchase::lockOrder(Database &d, bool audited)
{
    // Reads bTrans with the dialect's row-lock suffix, so the order's row stays locked for the
    // rest of the caller's work on d.
    const QString billNo = AdsMaster->text(QStringLiteral("BillNo"));
    const auto row = d.selectOne(
        QStringLiteral("select bTrans from PurChase where lower(BillNo) = lower(?)%1").arg(d.dialect().forUpdate()), {billNo});
    // An order that no longer exists is refused with a request to refresh.
    if (!row) throw Refusal(QStringLiteral("采购单[%1]已不存在,请刷新!").arg(billNo));
    const bool stored = row->integer(QStringLiteral("bTrans")) != 0;
    // Any non-zero bTrans counts as audited. Finding audited when unaudited is expected, or the
    // reverse, is refused with the matching message.
    if (stored != audited) throw Refusal(stored ? QStringLiteral("单据已经审!") : QStringLiteral("单据没有审核,不能反审核!"));
}

bool TFmPurchase::Audit(QString &sMsg)
{
    // The bill number and user are read before runAudit and captured by reference into the work
    // lambda.
    const QString billNo = AdsMaster->text(QStringLiteral("BillNo"));
    const QString user = logon().UserID;
    return runAudit(
        [&](Database &d) {
            // Locks the order and requires it to be unaudited before anything is written.
            lockOrder(d, false);
            // What is audited must be what this window shows.
            if (!loadedBill().isNull() && storedBill(d, billNo) != loadedBill())
                throw Refusal(QStringLiteral("单据[%1]已被其他用户修改,请刷新后再审核!").arg(billNo));
            // Marks the order audited and records the user in Transfer; the bTrans = 0 condition
            // keeps the update off a row that is already audited.
            d.exec(QStringLiteral("update PurChase set bTrans = 1, Transfer = ? where lower(BillNo) = lower(?) and bTrans = 0"),
                   {user, billNo});
        },
        sMsg);
}

bool TFmPurchase::UnAudit(QString &sMsg)
{
    const QString billNo = AdsMaster->text(QStringLiteral("BillNo"));
    const QString user = logon().UserID;
    return runUnAudit(
        [&](Database &d) {
            // Requires the order to be audited; the update then clears bTrans and overwrites
            // Transfer with the user who undid the audit.
            lockOrder(d, true);
            d.exec(QStringLiteral("update PurChase set bTrans = 0, Transfer = ? where lower(BillNo) = lower(?) and bTrans = 1"),
                   {user, billNo});
        },
        sMsg);
}

} // namespace storeroom
