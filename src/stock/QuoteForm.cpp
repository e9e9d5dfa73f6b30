/*
 * Builds the supplier-quote window: a header with supplier, validity period and audit fields, and
 * a line grid over Quotedtl, bound through one BillRegistration. Quotes are not added by hand; the
 * New action imports them through TFmImportQuote and then shows the one imported last. Typing a
 * goods code on a line resolves it and copies the goods name, unit and specs onto the line. Saving
 * requires the validity start not to fall after its end. Audit, which needs both dates, and
 * unaudit hand their work to StockEngine through runAudit and runUnAudit.
 */
#include "QuoteForm.h"

#include "BillHeadLookups.h"
#include "DbGridEhEx.h"
#include "FieldBinder.h"
#include "ICommonFunction.h"
#include "IMainForm.h"
#include "Interaction.h"
#include "MessageBoxes.h"
#include "QuoteImportDialog.h"
#include "StockEngine.h"

#include <QDateTimeEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QToolButton>

namespace storeroom {
namespace {

// Lists quotes newest date first, with codes matched case-insensitively. The left join keeps
// quotes whose supplier code has no Provider row; those show an empty name.
const QString kMasterSql = QStringLiteral(
    "select q.billno, q.fdate, q.provno, p.provcname, q.stdate, q.etdate, q.remark, q.creater, q.transfer, q.btrans, "
    "q.createdate, q.printtms from Quote q left join Provider p on lower(q.provno) = lower(p.ProvNo) "
    "order by q.fdate desc, q.billno desc");

// Goods name, unit and specs are stored on each quote line rather than joined from Goods, which is
// why goodsTyped copies them in.
const QString kDetailSql = QStringLiteral(
    "select q.billno, q.itemno, q.goodsid, q.goodsname, q.unit, q.specs, q.price, q.price1, q.price2, q.remark, q.iflag, "
    "q.donedesc from Quotedtl q where lower(q.billno) = lower(:BillNo) order by q.itemno");

// Date editor with a calendar popup in the given display format; used for both day-only and
// day-and-minute fields.
QDateTimeEdit *dateEdit(QWidget *parent, const QString &name, const QString &format)
{
    auto *e = new QDateTimeEdit(parent);
    e->setObjectName(name);
    e->setDisplayFormat(format);
    e->setCalendarPopup(true);
    return e;
}

} // namespace

TFmQuote::TFmQuote(QWidget *parent) : TMdFmBaseBill(parent)
{
    setObjectName(QStringLiteral("FmQuote"));
    setWindowTitle(QStringLiteral("报价信息"));
    ScopedWait wait(QStringLiteral("正在进入报价系统..."));
    ActSearch->setModuleFile(QStringLiteral("stockmgr.bpl;TFmQryQuote"));
    // New imports quotes rather than adding a blank one; see ActNewExecute.
    ActNew->setToolTip(QStringLiteral("导入供应商报价信息"));

    EdBillNo = headLineEdit(PanelMaster, QStringLiteral("EdBillNo"), true);
    EdFdate = dateEdit(PanelMaster, QStringLiteral("EdFdate"), QStringLiteral("yyyy-MM-dd hh:mm"));
    EdProvNo = headLineEdit(PanelMaster, QStringLiteral("EdProvNo"));
    EdProvName = headLineEdit(PanelMaster, QStringLiteral("EdProvName"), true);
    BtnProv = headPickButton(PanelMaster, QStringLiteral("BtnProv"));
    EdStdate = dateEdit(PanelMaster, QStringLiteral("EdStdate"), QStringLiteral("yyyy-MM-dd"));
    EdEtdate = dateEdit(PanelMaster, QStringLiteral("EdEtdate"), QStringLiteral("yyyy-MM-dd"));
    EdRemark = headLineEdit(PanelMaster, QStringLiteral("EdRemark"));
    EdCreater = headLineEdit(PanelMaster, QStringLiteral("EdCreater"), true);
    EdTransfer = headLineEdit(PanelMaster, QStringLiteral("EdTransfer"), true);
    EdCreateDate = dateEdit(PanelMaster, QStringLiteral("EdCreateDate"), QStringLiteral("yyyy-MM-dd hh:mm"));
    // The creation date is shown but not edited, so the popup that dateEdit turned on is turned
    // off again.
    EdCreateDate->setReadOnly(true);
    EdCreateDate->setCalendarPopup(false);

    auto *grid = new QGridLayout;
    auto label = [this](const QString &text) { return new QLabel(text, PanelMaster); };
    grid->addWidget(label(QStringLiteral("单号:")), 0, 0);
    grid->addWidget(EdBillNo, 0, 1);
    grid->addWidget(label(QStringLiteral("日期:")), 0, 2);
    grid->addWidget(EdFdate, 0, 3);
    grid->addWidget(label(QStringLiteral("供应商:")), 0, 4);
    grid->addLayout(headCodeBox(EdProvNo, BtnProv, EdProvName), 0, 5);
    grid->addWidget(label(QStringLiteral("有效期始:")), 1, 0);
    grid->addWidget(EdStdate, 1, 1);
    grid->addWidget(label(QStringLiteral("有效期止:")), 1, 2);
    grid->addWidget(EdEtdate, 1, 3);
    grid->addWidget(label(QStringLiteral("备注:")), 1, 4);
    grid->addWidget(EdRemark, 1, 5);
    grid->addWidget(label(QStringLiteral("建档:")), 2, 0);
    grid->addWidget(EdCreater, 2, 1);
    grid->addWidget(label(QStringLiteral("建档日期:")), 2, 2);
    grid->addWidget(EdCreateDate, 2, 3);
    grid->addWidget(label(QStringLiteral("审核:")), 2, 4);
    grid->addWidget(EdTransfer, 2, 5);
    // Column 5, which holds the supplier box, the remark and the auditor, takes the spare width.
    grid->setColumnStretch(5, 1);
    masterLayout()->addLayout(grid);
    DBGridDetail = new TDBGridehEx(PanelDetail);
    DBGridDetail->setObjectName(QStringLiteral("DBGridDetail"));
    detailLayout()->addWidget(DBGridDetail);

    // Without a master data set the window keeps its widgets but gets no binding, lookup or line
    // handling.
    if (!AdsMaster) return;
    BillRegistration bill;
    bill.masterSql = kMasterSql;
    bill.detailSql = kDetailSql;
    bill.masterTypeTables = {QStringLiteral("Quote"), QStringLiteral("Provider")};
    bill.detailTypeTables = {QStringLiteral("Quotedtl")};
    bill.masterTable = QStringLiteral("Quote");
    bill.masterDesc = QStringLiteral("报价单主表");
    bill.detailTable = QStringLiteral("QuoteDtl");
    bill.detailDesc = QStringLiteral("报价单明细记录");
    bill.masterSaveTable = QStringLiteral("Quote");
    bill.detailSaveTable = QStringLiteral("Quotedtl");
    bill.grid = DBGridDetail;
    // Creator, auditor and creation date cannot be changed from the header.
    bill.readOnlyHeadFields = {QStringLiteral("creater"), QStringLiteral("transfer"), QStringLiteral("createdate")};
    bill.headControls = {{EdBillNo, QStringLiteral("billno")},     {EdFdate, QStringLiteral("fdate")},
                         {EdProvNo, QStringLiteral("provno")},     {EdProvName, QStringLiteral("provcname")},
                         {EdStdate, QStringLiteral("stdate")},     {EdEtdate, QStringLiteral("etdate")},
                         {EdRemark, QStringLiteral("remark")},     {EdCreater, QStringLiteral("creater")},
                         {EdTransfer, QStringLiteral("transfer")}, {EdCreateDate, QStringLiteral("createdate")}};
    declareBill(bill);

    lookups_ = new BillHeadLookups(this);
    lookups_->add(QStringLiteral("provno"), HeadCodeKind::Provider, QStringLiteral("provcname"), QStringLiteral("供应商"));
    connect(BtnProv, &QToolButton::clicked, this, [this] { guarded([this] { lookups_->pick(QStringLiteral("provno")); }); });
    // Every change to a line's goodsid goes through goodsTyped, which resolves it to a known
    // goods.
    AdsDetail->onFieldChange(QStringLiteral("goodsid"), [this](DataSet &, const QString &) { goodsTyped(); });

    registerBill();
    // Item numbers are made read-only only when the detail statement yields an itemno field.
    if (auto *itemNo = AdsDetail->hasField(QStringLiteral("itemno")) ? &AdsDetail->field(QStringLiteral("itemno")) : nullptr)
        itemNo->readOnly = true; // the database numbers the lines
    // The statement gives the columns their order.
    DBGridDetail->setDataSet(AdsDetail);
    // The bill number repeats the header and iflag is not shown; each is hidden only when the grid
    // has a column for it.
    for (const QString &f : {QStringLiteral("billno"), QStringLiteral("iflag")})
        if (const int c = DBGridDetail->columnOfField(f); c >= 0) DBGridDetail->setColumnHidden(c, true);
    for (const QString &f : {QStringLiteral("itemno"), QStringLiteral("donedesc")}) DBGridDetail->setColumnReadOnly(f, true);
    const std::pair<const char *, const char *> captions[] = {
        {"itemno", "项次"},   {"goodsid", "编码"},      {"goodsname", "品名"},         {"unit", "单位"},
        {"specs", "规格"},    {"price", "价格"},        {"price1", "供应商报价"},      {"price2", "市场调查价格"},
        {"remark", "备注"},   {"donedesc", "审核结果"}};
    for (const auto &[field, caption] : captions)
        DBGridDetail->setColumnCaption(QString::fromLatin1(field), QString::fromUtf8(caption));
    // Footer over the goods columns; Displayinfo recalculates it on each refresh.
    SetGridFooter(DBGridDetail, {QStringLiteral("goodsid"), QStringLiteral("goodsname")}, {5, 3});
    Displayinfo();
}

void TFmQuote::Displayinfo()
{
    if (!AdsMaster || !BtnProv) return;
    // The supplier pick button is usable only while modifying or inserting.
    BtnProv->setEnabled(FEditModes == EmModify || FEditModes == EmInsert);
    if (DBGridDetail) DBGridDetail->recalculateFooters();
}

// ---- import ------------------------------------------------------------------

void TFmQuote::ActNewExecute()
{
    // Works only while browsing; during an edit the action does nothing.
    if (FEditModes != EmBrowse) return;
    TBaseFm::ActNewExecute(); // the operation log
    // When the import returns false, the window is left as it was.
    if (!TFmImportQuote::run(db(), logon().UserID, function(), this)) return;
    // Show the quote imported last.
    KeyFields = {LinkMainField};
    LocateVals = {TFmImportQuote::lastImported()};
    ReloadAndLocate();
}

// ---- lines -------------------------------------------------------------------

void TFmQuote::goodsTyped()
{
    // Skipped while browsing and while a fill is already running. The rollback guard sets
    // fillingLine_ and restores it on every exit, including exceptions.
    if (FEditModes == EmBrowse || fillingLine_) return;
    const QScopedValueRollback<bool> guard(fillingLine_, true);
    DataSet &lines = *AdsDetail;
    const QString typed = lines.text(QStringLiteral("goodsid")).trimmed();
    // An empty or blank code is left alone.
    if (typed.isEmpty()) return;
    try {
        Database &d = db();
        // An exact code wins; otherwise code prefix, names, bar codes and pinyin.
        QString code;
        // For example, typing "ab01" when Goods holds "AB01" matches exactly, so no search runs.
        if (d.selectOne(QStringLiteral("select 1 from Goods where lower(Goodsid) = lower(?)"), {typed})) code = typed;
        else if (!SearchGoods(typed, code) && goodsSearchResult() && goodsSearchResult()->rowCount() > 1)
            return; // the picker was cancelled: the cell keeps what was typed
        // When SearchGoods fails with at most one candidate, the code it left is still looked up,
        // or the typed text when the code is empty.
        if (code.isEmpty()) code = typed;
        const auto row = d.selectOne(QStringLiteral("select Goodsid, CName, Unit, Specs from Goods where lower(Goodsid) = lower(?)"),
                                     {code});
        if (!row) return; // an unknown code stays as typed; the audit reports it per line
        // The stored code and goods facts are written without notification, so these writes do not
        // call this handler again.
        lines.setValue(QStringLiteral("goodsid"), row->value(QStringLiteral("Goodsid")), DataSet::Notify::No);
        lines.setValue(QStringLiteral("goodsname"), row->value(QStringLiteral("CName")), DataSet::Notify::No);
        lines.setValue(QStringLiteral("unit"), row->value(QStringLiteral("Unit")), DataSet::Notify::No);
        lines.setValue(QStringLiteral("specs"), row->value(QStringLiteral("Specs")), DataSet::Notify::No);
    } catch (const ShownRefusal &) {
        // Shown refusals pass through unchanged; other storeroom errors are reported here and the
        // line keeps its current values.
        throw;
    } catch (const StoreroomError &e) {
        MsgErrBox(e.message());
    }
}

bool TFmQuote::BeforeSaveBill(QString &msg)
{
    // The base checks run first, and any refusal from them stands.
    if (!TMdFmBaseBill::BeforeSaveBill(msg)) return false;
    const QDateTime start = AdsMaster->dateTime(QStringLiteral("stdate"));
    const QDateTime end = AdsMaster->dateTime(QStringLiteral("etdate"));
    // Only the dates are compared, so a start later on the same day passes. An empty or invalid
    // date skips the check; the audit later insists on both dates.
    if (start.isValid() && end.isValid() && start.date() > end.date()) {
        msg = QStringLiteral("有效期始不能晚于有效期止!");
        return false;
    }
    return true;
}

// ---- audit -------------------------------------------------------------------

void TFmQuote::ActAuditExecute()
{
    if (!AdsMaster || AdsMaster->isEmpty() || FEditModes != EmBrowse) return;
    // The quote date is recorded as FMasterDate before auditing.
    FMasterDate = AdsMaster->dateTime(QStringLiteral("fdate"));
    const bool noStart = AdsMaster->isNull(QStringLiteral("stdate"));
    // Both validity dates must be set. Focus goes to the start date when it is empty, else to the
    // end date.
    if (noStart || AdsMaster->isNull(QStringLiteral("etdate"))) {
        MsgErrBox(QStringLiteral("请设置好当前报价有效期,开始日期与结束日期!"));
        (noStart ? EdStdate : EdEtdate)->setFocus(Qt::OtherFocusReason);
        return;
    }
    const QString billNo = AdsMaster->text(QStringLiteral("billno"));
    const QString user = logon().UserID;
    // The key is remembered and the old message cleared first, so the reload finds this quote and
    // only this audit's message is shown.
    RememberKey();
    sAuditMsg.clear();
    const bool ok = runAudit([&](Database &d) { StockEngine(d).auditQuote(billNo, user); }, sAuditMsg);
    // Reloads whether or not the audit succeeded, so the window shows what is stored.
    ReloadAndLocate();
    if (ok) MsginfoBox(QStringLiteral("审核成功!"));
    else MsgErrBox(sAuditMsg);
}

bool TFmQuote::UnAudit(QString &sMsg)
{
    const QString billNo = AdsMaster->text(QStringLiteral("billno"));
    const QString user = logon().UserID;
    // Unaudit does not check the validity dates; the whole reversal is left to StockEngine.
    return runUnAudit([&](Database &d) { StockEngine(d).unAuditQuote(billNo, user); }, sMsg);
}

} // namespace storeroom
