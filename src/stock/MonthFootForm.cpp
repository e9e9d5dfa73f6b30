/*
 * Runs trial and real month closings of the stock books, re-opens the last closed period, and
 * shows the MonthGoods balance rows of a closed period. The constructor creates three actions, the
 * condition panel and the grid. It then calls refreshPeriods and shows the newest closed period.
 * The read-only "next period" field is derived from sysSetting and feeds trialClose and
 * closeMonth, while the combo of closed periods feeds reopenMonth and the query. Trial closings
 * leave rows for periods after the last closed one; deleteTrialRows removes them before a re-open
 * and when the form closes. StoreroomError from the engine is caught and shown in error boxes.
 */
#include "MonthFootForm.h"

#include "AccountingPeriod.h"
#include "DataSet.h"
#include "DataSetServices.h"
#include "Database.h"
#include "ICommonFunction.h"
#include "IMainForm.h"
#include "MessageBoxes.h"
#include "StockEngine.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <algorithm>
#include <functional>

namespace storeroom {
namespace {

// The single placeholder takes the period, and showBalances appends further "and" clauses and the
// ordering, so the text must end inside the where clause. The left joins keep balance rows whose
// goods or store-room record is missing; their names come back null.
const QString kSelect = QStringLiteral(
    "select m.MthNo, m.YearMth, m.Deptid, d.cName DeptName, m.Goodsid, g.cName GoodsName, g.Pdcaddr, g.Specs, m.Unit, "
    "m.QcQty, m.QcAmount, m.InQty, m.inAmount, m.OutQty, m.OutAmount, m.QmQty, m.QmAmount, m.Price "
    "from MonthGoods m left join Goods g on m.Goodsid = g.Goodsid left join Depart d on m.Deptid = d.Departid "
    "where m.YearMth = ?");

// Spelled exactly as the aliases in kSelect, because showBalances looks the fields up by these
// names to set their decimals and footers.
const QStringList kAmountFields = {QStringLiteral("QcAmount"), QStringLiteral("inAmount"), QStringLiteral("OutAmount"),
                                   QStringLiteral("QmAmount")};
// Quantity columns in the same before, in, out, after order as the amounts; showBalances
// concatenates them with the amounts into exactly eight footer fields.
const QStringList kQtyFields = {QStringLiteral("QcQty"), QStringLiteral("InQty"), QStringLiteral("OutQty"),
                                QStringLiteral("QmQty")};

// Captions used when the field dictionary has none for "MonthGoods".
const QList<QPair<QString, QString>> kCaptions = {
    {QStringLiteral("MthNo"), QStringLiteral("序号")},         {QStringLiteral("YearMth"), QStringLiteral("年月")},
    {QStringLiteral("Deptid"), QStringLiteral("仓库编号")},    {QStringLiteral("DeptName"), QStringLiteral("仓库名称")},
    {QStringLiteral("Goodsid"), QStringLiteral("物品编号")},   {QStringLiteral("GoodsName"), QStringLiteral("物品名称")},
    {QStringLiteral("Pdcaddr"), QStringLiteral("产地")},       {QStringLiteral("Specs"), QStringLiteral("规格")},
    {QStringLiteral("Unit"), QStringLiteral("单位")},          {QStringLiteral("QcQty"), QStringLiteral("期初数量")},
    {QStringLiteral("QcAmount"), QStringLiteral("期初金额")},  {QStringLiteral("InQty"), QStringLiteral("入库数量")},
    {QStringLiteral("inAmount"), QStringLiteral("入库金额")},  {QStringLiteral("OutQty"), QStringLiteral("出库数量")},
    {QStringLiteral("OutAmount"), QStringLiteral("出库金额")}, {QStringLiteral("QmQty"), QStringLiteral("期末数量")},
    {QStringLiteral("QmAmount"), QStringLiteral("期末金额")},  {QStringLiteral("Price"), QStringLiteral("单价")}};

} // namespace

TFmMonthFoot::TFmMonthFoot(QWidget *parent) : TBaseQueryFrm(parent)
{
    setObjectName(QStringLiteral("FmMonthFoot"));
    setWindowTitle(QStringLiteral("月结"));

    // Creates a TxAction that carries the required right and registers it on the form. Its trigger
    // calls the given member-function pointer through guarded, the same way every other handler
    // here is wrapped.
    auto command = [this](const QString &name, const QString &caption, int right, auto handler) {
        auto *a = new TxAction(caption, right, this);
        a->setObjectName(name);
        addAction(a);
        connect(a, &QAction::triggered, this, [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
        return a;
    };
    // Trial and real closing need Priv::Run, but re-opening needs Priv::Tequn, so a user can be
    // allowed to close without being allowed to re-open.
    ActTrial = command(QStringLiteral("ActTrial"), QStringLiteral("月结预算"), Priv::Run, &TFmMonthFoot::trialClose);
    ActMonthFoot = command(QStringLiteral("ActMonthFoot"), QStringLiteral("月结"), Priv::Run, &TFmMonthFoot::closeMonth);
    ActUnMonthFoot = command(QStringLiteral("ActUnMonthFoot"), QStringLiteral("反月结"), Priv::Tequn, &TFmMonthFoot::reopenMonth);

    // Must run after the three actions exist, because buildConditions creates buttons bound to
    // them.
    buildConditions();

    dbgMonth = new TDBGridehEx(this);
    dbgMonth->setObjectName(QStringLiteral("dbgMonth"));
    dbgMonth->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // AdsQueryData comes from the base form and can be null; showBalances checks for that too.
    if (AdsQueryData) {
        AdsQueryData->addTypeTable(QStringLiteral("MonthGoods"));
        dbgMonth->setDataSet(AdsQueryData);
    }
    resultLayout()->addWidget(dbgMonth, 1);
    setDbgrid({dbgMonth}, {QStringLiteral("月结记录")});

    // The initial load uses the same guarded wrapper as the commands, so a database error while
    // entering the form is handled like one raised by a button.
    guarded([this] {
        ScopedWait wait(QStringLiteral("正在进入月结系统..."));
        refreshPeriods();
        // On a system that has never been closed the combo is empty, and the grid stays empty
        // instead of querying an empty period.
        if (!selectedPeriod().isEmpty()) showBalances(selectedPeriod());
    });
}

void TFmMonthFoot::buildConditions()
{
    auto *grid = new QGridLayout(PanelBDS);
    grid->setContentsMargins(2, 2, 2, 2);

    grid->addWidget(new QLabel(QStringLiteral("已结帐年月："), PanelBDS), 0, 0);
    CbYearMth = new QComboBox(PanelBDS);
    CbYearMth->setObjectName(QStringLiteral("CbYearMth"));
    grid->addWidget(CbYearMth, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("未结帐年月："), PanelBDS), 1, 0);
    EdNextYearMth = new QLineEdit(PanelBDS);
    EdNextYearMth->setObjectName(QStringLiteral("EdNextYearMth"));
    EdNextYearMth->setReadOnly(true);
    grid->addWidget(EdNextYearMth, 1, 1);

    grid->addWidget(new QLabel(QStringLiteral("仓库："), PanelBDS), 2, 0);
    auto *deptRow = new QHBoxLayout;
    EdDeptid = new QLineEdit(PanelBDS);
    EdDeptid->setObjectName(QStringLiteral("EdDeptid"));
    EdDeptid->setMaxLength(10);
    auto *choose = new QToolButton(PanelBDS);
    choose->setText(QStringLiteral("..."));
    connect(choose, &QToolButton::clicked, this, [this] { guarded([this] { chooseDepart(); }); });
    deptRow->addWidget(EdDeptid, 1);
    deptRow->addWidget(choose);
    grid->addLayout(deptRow, 2, 1);

    // Only one of the three options filters: RbAll adds nothing to the SQL, RbNotEmpty drops
    // all-zero rows, and RbNotZero keeps rows with a non-zero closing quantity or amount.
    RbAll = new QRadioButton(QStringLiteral("显示所有数据"), PanelBDS);
    RbNotEmpty = new QRadioButton(QStringLiteral("不显示空数据"), PanelBDS);
    RbNotZero = new QRadioButton(QStringLiteral("显示结存数不为零的数据"), PanelBDS);
    RbAll->setChecked(true);
    grid->addWidget(RbAll, 0, 2);
    grid->addWidget(RbNotEmpty, 1, 2);
    grid->addWidget(RbNotZero, 2, 2);

    auto *buttons = new QVBoxLayout;
    // Each button mirrors its action's enabled state. That state is copied once here because
    // enabledChanged only fires on later changes.
    auto button = [&](QAction *action, const QString &caption) {
        auto *b = new QPushButton(caption, PanelBDS);
        connect(b, &QPushButton::clicked, action, &QAction::trigger);
        connect(action, &QAction::enabledChanged, b, &QPushButton::setEnabled);
        b->setEnabled(action->isEnabled());
        buttons->addWidget(b);
    };
    button(ActTrial, ActTrial->text());
    button(ActMonthFoot, ActMonthFoot->text());
    button(ActUnMonthFoot, ActUnMonthFoot->text());
    button(ActPrintFromFile, QStringLiteral("&P打印"));
    // The command buttons span the three condition rows in the fourth column.
    grid->addLayout(buttons, 0, 3, 3, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
}

// Does nothing without the common-function service. The current text is passed in as the starting
// code, and only a confirmed choice replaces it; the returned name is not shown on this form.
void TFmMonthFoot::chooseDepart()
{
    ICommonFunction *f = function();
    if (!f) return;
    QString code = EdDeptid->text().trimmed();
    QString name;
    if (f->SelectDepartInfo(code, name)) EdDeptid->setText(code);
}

// Without a closed period, a valid start date yields its own year and month as "yyyyMM" and drops
// the day. A closed value that AccountingPeriod rejects gives an empty result, which checkBills
// then refuses as an empty period.
QString TFmMonthFoot::nextPeriodOf(const QString &closedYearMonth, const QDateTime &startDate)
{
    const QString closed = closedYearMonth.trimmed();
    if (closed.isEmpty()) return startDate.isValid() ? startDate.toString(QStringLiteral("yyyyMM")) : QString();
    return AccountingPeriod::isValidYearMonth(closed) ? AccountingPeriod::next(closed) : QString();
}

QString TFmMonthFoot::nextPeriod() const
{
    return EdNextYearMth->text().trimmed();
}

QString TFmMonthFoot::selectedPeriod() const
{
    return CbYearMth->currentText().trimmed();
}

// Only the first sysSetting row by SysId is read. When there is no row, both the closed period and
// the start date are empty, so the next-period field is empty too.
void TFmMonthFoot::refreshPeriods()
{
    const auto setting = db().selectOne(QStringLiteral("select StartDate, YearMth from sysSetting order by SysId limit 1"));
    const QString closed = setting ? setting->text(QStringLiteral("YearMth")).trimmed() : QString();
    EdNextYearMth->setText(nextPeriodOf(closed, setting ? setting->dateTime(QStringLiteral("StartDate")) : QDateTime()));

    QStringList periods;
    if (!closed.isEmpty()) {
        // The "<= closed" bound keeps trial rows of later periods out of the combo. Comparing text
        // works because every period is fixed-width yyyymm.
        for (const Row &r : db().select(QStringLiteral("select distinct YearMth from MonthGoods where YearMth <= ? "
                                                       "order by YearMth desc"),
                                        {closed}))
            periods << r.text(QStringLiteral("YearMth")).trimmed();
        // A closed period without any movement has no balance rows but can still be re-opened.
        if (!periods.contains(closed)) {
            periods << closed;
            // std::greater compares QStrings lexically, which matches the newest-first order for
            // yyyymm text, so the inserted period lands in its place.
            std::sort(periods.begin(), periods.end(), std::greater<>());
        }
    }
    CbYearMth->clear();
    CbYearMth->addItems(periods);
    // Index -1 leaves no current text, so selectedPeriod returns empty and reopenMonth reports
    // that nothing was closed.
    CbYearMth->setCurrentIndex(periods.isEmpty() ? -1 : 0);
}

// Builds on kSelect with bound parameters only. The store-room filter compares case-insensitively,
// and the period is always the first parameter.
bool TFmMonthFoot::showBalances(const QString &period)
{
    if (!AdsQueryData) return false;
    QString sql = kSelect;
    QVariantList params{period};
    const QString dept = EdDeptid->text().trimmed();
    if (!dept.isEmpty()) {
        sql += QStringLiteral(" and lower(m.Deptid) = lower(?)");
        params << dept;
    }
    if (RbNotEmpty->isChecked())
        sql += QStringLiteral(" and (m.QcQty <> 0 or m.QcAmount <> 0 or m.InQty <> 0 or m.inAmount <> 0 or m.OutQty <> 0 "
                              "or m.OutAmount <> 0 or m.QmQty <> 0 or m.QmAmount <> 0)");
    else if (RbNotZero->isChecked())
        sql += QStringLiteral(" and (m.QmQty <> 0 or m.QmAmount <> 0)");
    sql += QStringLiteral(" order by m.Deptid, m.Goodsid");
    // The data set is closed before its SQL changes; a failed open then leaves it closed, and the
    // method returns before field captions and formats are touched.
    AdsQueryData->close();
    AdsQueryData->setSql(sql, params);
    try {
        AdsQueryData->open();
    } catch (const StoreroomError &e) {
        MsgErrBox(QStringLiteral("查询月结记录失败,原因如下:\r") + e.message());
        return false;
    }
    // The built-in captions go first, so any caption that loadFieldProperty reads from the field
    // dictionary for MonthGoods overwrites them.
    for (const auto &[field, caption] : kCaptions)
        if (AdsQueryData->hasField(field)) AdsQueryData->field(field).caption = caption;
    DataSetServices::loadFieldProperty({QStringLiteral("MonthGoods")}, {AdsQueryData});
    // Decimals are set after the dictionary load so these always win: amounts use
    // logon().pointlen, quantities always use 2, and Price uses logon().pointlenprc.
    for (const QString &f : kAmountFields) AdsQueryData->field(f).displayDecimals = logon().pointlen;
    for (const QString &f : kQtyFields) AdsQueryData->field(f).displayDecimals = 2;
    AdsQueryData->field(QStringLiteral("Price")).displayDecimals = logon().pointlenprc;
    AdsQueryData->notifyFieldsChanged();
    // Gives each of the eight quantity and amount columns footer kind 1, in the order of the two
    // lists.
    SetGridFooter(dbgMonth, kQtyFields + kAmountFields, {1, 1, 1, 1, 1, 1, 1, 1});
    LoadGridLayout();

    // The report variables are rebuilt on every query; the store-room variable is empty when no
    // store-room filter was given.
    InitVarList();
    AddVar(QStringLiteral("年月"), period);
    AddVar(QStringLiteral("仓库"), dept);
    return true;
}

void TFmMonthFoot::ActQueryDataExecute()
{
    writeLog(QStringLiteral("模块名：[") + windowTitle() + QStringLiteral("]查询数据"), 10);
    showBalances(selectedPeriod());
}

// Refusals are checked in order: empty period, no closing day in the first sysSetting row (an
// invalid or null scalar, as when the table is empty), then a period that AccountingPeriod
// rejects. A refusal leaves passed false, so callers must test refusal before passed.
TFmMonthFoot::BillCheck TFmMonthFoot::checkBills(const QString &period)
{
    BillCheck check;
    if (period.trimmed().isEmpty()) {
        check.refusal = QStringLiteral("结帐年月不能为空.");
        return check;
    }
    const QVariant day = db().scalar(QStringLiteral("select ChkOutDay from sysSetting order by SysId limit 1"));
    if (!day.isValid() || day.isNull()) {
        check.refusal = QStringLiteral("系统设置的每月结帐日期没有设置，请设好再作月结...");
        return check;
    }
    if (!AccountingPeriod::isValidYearMonth(period.trimmed())) {
        check.refusal = QStringLiteral("结帐年月[%1]不正确!").arg(period);
        return check;
    }
    // The engine's own list: the window refuses exactly what the closing would.
    for (const QString &bill : StockEngine(db()).unauditedBills(period.trimmed())) check.listing.prepend(bill + u'\r');
    // Prepending reverses the engine's order, and each bill ends with "\r". The check passes only
    // when the engine lists no bill.
    check.passed = check.listing.isEmpty();
    return check;
}

// With close false the engine runs a trial closing. ScopedWait lives inside the try, so the wait
// indicator has ended before the error box appears.
bool TFmMonthFoot::runClosing(const QString &period, bool close)
{
    try {
        ScopedWait wait(QStringLiteral("正在月结计算,请稍候..."));
        StockEngine(db()).monthFoot(period, close, logon().UserID);
    } catch (const StoreroomError &e) {
        MsgErrBox(e.message());
        return false;
    }
    return true;
}

// A trial skips the bill check and the confirmation. Its rows belong to a period after the last
// closed one, so they are shown here but refreshPeriods does not add that period to the combo.
void TFmMonthFoot::trialClose()
{
    const QString period = nextPeriod();
    if (!runClosing(period, false)) return;
    showBalances(period);
    refreshPeriods();
}

void TFmMonthFoot::closeMonth()
{
    const QString period = nextPeriod();
    const BillCheck check = checkBills(period);
    // Refusal is tested first because passed is also false whenever a refusal is set.
    if (!check.refusal.isEmpty()) {
        MsgErrBox(check.refusal);
        return;
    }
    if (!check.passed) {
        MsgErrBox(QStringLiteral("注   意 :\r有以下单据没有审核或过帐,请处理后再做月结,系统只列出前十条数据,您可以按CTRL+C \r"
                                 "把当前信息拷贝下来 :\r\r========================================================\r")
                  + check.listing + QStringLiteral("\r========================================================"));
        return;
    }
    // Closes only on an explicit Yes; any other answer leaves the books untouched.
    if (MsgYesnoBox(QStringLiteral("确定要做") + period
                    + QStringLiteral("月结吗?\r月结后,将不能再新增、修改该期间的数据!\r你可以通过[月结预算]功能检查数据是否正确后再决定月结\r\r"
                                     "========>继续吗?"))
        != MrYes)
        return;
    if (!runClosing(period, true)) return;
    MsginfoBox(period + QStringLiteral("月结成功!"));
    // The periods are refreshed before the balances are shown, so the combo already lists the
    // period that was just closed.
    refreshPeriods();
    showBalances(period);
}

void TFmMonthFoot::reopenMonth()
{
    // Re-opens the period picked in the combo, which need not be the newest; the checks below
    // enforce that it is.
    const QString period = selectedPeriod();
    if (period.isEmpty()) {
        MsgErrBox(QStringLiteral("系统没有月结过，不需要反月结!"));
        return;
    }
    // Trial rows are deleted first; otherwise their later periods would be counted by the max
    // query below and block every re-open.
    deleteTrialRows();
    const QString closed =
        db().scalar(QStringLiteral("select YearMth from sysSetting order by SysId limit 1")).toString().trimmed();
    const QString later =
        db().scalar(QStringLiteral("select max(YearMth) from MonthGoods where YearMth > ?"), {period}).toString().trimmed();
    // Only the last closed period can be re-opened. For example, with the combo on 202402 and
    // sysSetting closed at 202403, closed > period refuses the request, as would any balance row
    // after 202402.
    if (!later.isEmpty() || closed > period) {
        MsgErrBox(QStringLiteral("请从最后一个月开始反月结!"));
        return;
    }
    if (MsgYesnoBox(QStringLiteral("确定要为%1做反月结吗?").arg(period)) != MrYes) return;
    try {
        StockEngine(db()).unMonthFoot(period, logon().UserID);
    } catch (const StoreroomError &e) {
        MsgErrBox(QStringLiteral("反月结失败,原因如下:\r") + e.message());
        return;
    }
    // After a re-open the combo starts at the previous closed period (or is empty), and the grid
    // shows that period.
    refreshPeriods();
    showBalances(selectedPeriod());
    Msgbox(QStringLiteral("反月结成功!"), QStringLiteral("提示信息"), MsgButtons::Ok, MsgIcon::Information);
}

void TFmMonthFoot::deleteTrialRows()
{
    // One statement reads the last closed period, so a closing committed by
    // another workstation meanwhile is never taken for a trial. Before the
    // first closing every row is a trial row.
    const QString after = QStringLiteral(
        " where YearMth > coalesce((select YearMth from sysSetting order by SysId limit 1), '')");
    // Counting first skips the delete, and any error box, when no trial rows exist.
    if (db().scalar(QStringLiteral("select count(*) from MonthGoods") + after).toInt() == 0) return;
    QString message;
    // A failed delete only shows the message; callers such as reopenMonth continue anyway.
    if (!ExecMySql(QStringLiteral("delete from MonthGoods") + after, {}, message)) MsginfoBox(message);
}

// Trial rows are removed whenever the window closes. The base closeEvent still runs after guarded
// returns.
void TFmMonthFoot::closeEvent(QCloseEvent *event)
{
    guarded([this] { deleteTrialRows(); });
    TBaseQueryFrm::closeEvent(event);
}

} // namespace storeroom
