/*
 * Shows the operation log as a query form. A condition panel for operator, date range, action and
 * module feeds buildQuery, which appends parameterised filters to a fixed select over LogFile
 * joined with Employees. queryLog opens that SQL in AdsQueryData, which the dbgLog grid shows, and
 * then records the conditions as variables. The constructor must create ActClearLog before
 * buildConditions reads it, and it ends by filling the module list and running a first query.
 * Double-clicking a row opens TFmLogDetail on the current record; clearing the log re-checks the
 * right, asks for confirmation, clears and queries again.
 */
#include "QueryLogForm.h"

#include "DataSet.h"
#include "DataSetServices.h"
#include "Database.h"
#include "FormRegistry.h"
#include "ICommonFunction.h"
#include "IMainForm.h"
#include "Interaction.h"
#include "MessageBoxes.h"
#include "OperationLog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace storeroom {
namespace {

// The trailing "where 1=1" lets buildQuery append each condition as " and ...". FlagDesc turns the
// numeric iFlag into text using the same codes as actionTexts. The left join keeps log rows whose
// operator has no employee record.
const QString kSelect = QStringLiteral(
    "select L.Logid, L.Date, L.Operator, E.EmpcName, L.Descs, L.iFlag, case L.iFlag when 0 then '进入' when 1 then '退出' "
    "when 2 then '新增' when 3 then '修改' when 4 then '删除' when 5 then '打印' when 6 then '报表设计' "
    "when 7 then '字段排列' when 8 then '数据导出' when 9 then '刷新' when 10 then '查询' when 11 then '未定义动作' "
    "when 12 then '错误标志' end as FlagDesc, L.ModuleClass, L.ModuleName from LogFile L "
    "left join Employees E on lower(L.Operator) = lower(E.EmpNo) where 1=1");

// Grid columns in display order. FlagDesc is selected but not listed here, so it appears only in
// the detail dialog.
const QStringList kGridFields = {QStringLiteral("Logid"),    QStringLiteral("Date"),  QStringLiteral("Operator"),
                                 QStringLiteral("EmpcName"), QStringLiteral("Descs"), QStringLiteral("iFlag"),
                                 QStringLiteral("ModuleClass"), QStringLiteral("ModuleName")};

} // namespace

// Each entry's position equals its iFlag code, because buildQuery passes the combo index straight
// into the filter. Inserting or reordering entries would therefore shift every filter. The final
// entry is the no-filter choice.
QStringList TFmQueryLog::actionTexts()
{
    return {QStringLiteral("0.进入"),     QStringLiteral("1.退出"),     QStringLiteral("2.新增"),
            QStringLiteral("3.修改"),     QStringLiteral("4.删除"),     QStringLiteral("5.打印"),
            QStringLiteral("6.报表设计"), QStringLiteral("7.字段排列"), QStringLiteral("8.数据导出"),
            QStringLiteral("9.刷新数据"), QStringLiteral("10.查询"),    QStringLiteral("11.未定义动作"),
            QStringLiteral("12.错误标志"), QStringLiteral("13.所有动作")};
}

TFmQueryLog::TFmQueryLog(QWidget *parent) : TBaseQueryFrm(parent)
{
    setObjectName(QStringLiteral("FmQueryLog"));
    setWindowTitle(QStringLiteral("系统日志"));

    // Created before buildConditions, which copies its text and enabled state onto the clear
    // button.
    ActClearLog = new TxAction(QStringLiteral("清除日志文件"), Priv::Tequn, this);
    ActClearLog->setObjectName(QStringLiteral("ActClearLog"));
    addAction(ActClearLog);
    connect(ActClearLog, &QAction::triggered, this, [this] { guarded([this] { clearLog(); }); });
    PopMenuQuery->addSeparator();
    PopMenuQuery->addAction(ActClearLog);

    buildConditions();

    auto *title = new QLabel(QStringLiteral("系统日志"), this);
    title->setAlignment(Qt::AlignCenter);
    QFont font = title->font();
    font.setBold(true);
    font.setPointSize(font.pointSize() + 2);
    title->setFont(font);
    resultLayout()->addWidget(title);
    dbgLog = new TDBGridehEx(this);
    dbgLog->setObjectName(QStringLiteral("dbgLog"));
    dbgLog->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The grid is bound only when the base form supplied a data set; without one, queryLog returns
    // early as well.
    if (AdsQueryData) dbgLog->setDataSet(AdsQueryData);
    resultLayout()->addWidget(dbgLog, 1);
    connect(dbgLog, &QAbstractItemView::doubleClicked, this, [this] { guarded([this] { ActViewDetailExecute(); }); });
    setDbgrid({dbgLog}, {QStringLiteral("系统日志")});

    // The module list and the first query run inside guarded, as every other handler here does.
    guarded([this] {
        fillModules();
        ScopedWait wait(QStringLiteral("正在进入系统日志..."));
        queryLog();
    });
}

void TFmQueryLog::buildConditions()
{
    auto *grid = new QGridLayout(PanelBDS);
    grid->setContentsMargins(2, 2, 2, 2);

    grid->addWidget(new QLabel(QStringLiteral("操作人："), PanelBDS), 0, 0);
    auto *operatorRow = new QHBoxLayout;
    EdOperator = new QLineEdit(PanelBDS);
    EdOperator->setObjectName(QStringLiteral("EdOperator"));
    EdOperator->setMaxLength(10);
    auto *choose = new QToolButton(PanelBDS);
    choose->setText(QStringLiteral("..."));
    EdOperatorName = new QLineEdit(PanelBDS);
    EdOperatorName->setObjectName(QStringLiteral("EdOperatorName"));
    EdOperatorName->setReadOnly(true);
    operatorRow->addWidget(EdOperator, 1);
    operatorRow->addWidget(choose);
    operatorRow->addWidget(EdOperatorName, 1);
    grid->addLayout(operatorRow, 0, 1);
    clearNameWithCode(EdOperator, EdOperatorName);
    connect(EdOperator, &QLineEdit::returnPressed, this, [this] { guarded([this] { lookUpOperator(); }); });
    connect(choose, &QToolButton::clicked, this, [this] { guarded([this] { chooseOperator(); }); });

    grid->addWidget(new QLabel(QStringLiteral("操作日期："), PanelBDS), 1, 0);
    auto *dateRow = new QHBoxLayout;
    const QDate today = IInteraction::instance().now().date();
    // Each date check box starts unchecked with its edit disabled, and toggling the box enables
    // the edit. Both edits start at the current date from IInteraction.
    auto dateBox = [this, today](QCheckBox *&check, QDateEdit *&edit, const QString &name) {
        check = new QCheckBox(PanelBDS);
        check->setObjectName(QStringLiteral("Chk") + name);
        edit = new QDateEdit(today, PanelBDS);
        edit->setObjectName(QStringLiteral("Dtp") + name);
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setEnabled(false);
        connect(check, &QCheckBox::toggled, edit, &QDateEdit::setEnabled);
    };
    dateBox(ChkDate1, DtpDate1, QStringLiteral("Date1"));
    dateBox(ChkDate2, DtpDate2, QStringLiteral("Date2"));
    dateRow->addWidget(ChkDate1);
    dateRow->addWidget(DtpDate1, 1);
    dateRow->addWidget(new QLabel(QStringLiteral("到"), PanelBDS));
    dateRow->addWidget(ChkDate2);
    dateRow->addWidget(DtpDate2, 1);
    grid->addLayout(dateRow, 1, 1);

    grid->addWidget(new QLabel(QStringLiteral("操作动作"), PanelBDS), 0, 2);
    CbAction = new QComboBox(PanelBDS);
    CbAction->setObjectName(QStringLiteral("CbAction"));
    CbAction->addItems(actionTexts());
    // Starts on the all-actions entry, so the first query does not filter by action.
    CbAction->setCurrentIndex(kAllActions);
    grid->addWidget(CbAction, 0, 3);

    grid->addWidget(new QLabel(QStringLiteral("模块名"), PanelBDS), 1, 2);
    CbModule = new QComboBox(PanelBDS);
    CbModule->setObjectName(QStringLiteral("CbModule"));
    // Editable, so a module name missing from the list can still be typed.
    CbModule->setEditable(true);
    grid->addWidget(CbModule, 1, 3);
    auto *clear = new QPushButton(ActClearLog->text(), PanelBDS);
    clear->setObjectName(QStringLiteral("BtnClearLog"));
    clear->setEnabled(ActClearLog->isEnabled());
    connect(clear, &QPushButton::clicked, ActClearLog, &QAction::trigger);
    // The button follows the action's enabled state, both at creation and afterwards.
    connect(ActClearLog, &QAction::enabledChanged, clear, &QPushButton::setEnabled);
    grid->addWidget(clear, 2, 3);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(3, 1);
}

void TFmQueryLog::fillModules()
{
    CbModule->clear();
    // The blank first entry means no module filter.
    CbModule->addItem(QString());
    // Only visible entries with a package are offered, that is, commands rather than headings or
    // separators. distinct removes repeated captions.
    const RowSet rows = db().select(QStringLiteral(
        "select distinct MenuCName from ModuleList where MenuCName <> '' and MenuCName <> '-' "
        "and coalesce(ModuleBpl, '') <> '' and bVisable = 1 order by MenuCName"));
    for (const Row &r : rows) CbModule->addItem(r.text(QStringLiteral("MenuCName")));
    CbModule->setCurrentIndex(0);
}

LogQuery TFmQueryLog::buildQuery() const
{
    LogQuery q;
    q.sql = kSelect;
    const QString code = EdOperator->text().trimmed();
    if (!code.isEmpty()) {
        // Compared case-insensitively with the operator code as entered.
        q.sql += QStringLiteral(" and lower(L.Operator) = lower(?)");
        q.params << code;
    }
    // The range applies only when both boxes are checked; one box alone filters nothing.
    if (ChkDate1->isChecked() && ChkDate2->isChecked()) {
        // The second date counts whole: the range ends before the next day.
        q.sql += QStringLiteral(" and L.Date >= ? and L.Date < ?");
        // Choosing the same day twice gives that day's midnight up to the next midnight, so every
        // entry of that day matches.
        q.params << DtpDate1->date().startOfDay() << DtpDate2->date().addDays(1).startOfDay();
    }
    const QString module = CbModule->currentText().trimmed();
    if (!module.isEmpty()) {
        // The module text is matched as typed; "%" and "_" in it are no wildcards.
        q.sql += QStringLiteral(" and L.ModuleName %1 ? escape '\\'").arg(db().dialect().likeNoCase());
        q.params << SqlDialect::escapeLike(module);
    }
    const int action = CbAction->currentIndex();
    // An index of -1 (nothing selected) and the all-actions entry add no filter.
    if (action >= 0 && action != kAllActions) {
        q.sql += QStringLiteral(" and L.iFlag = ?");
        q.params << action;
    }
    q.sql += QStringLiteral(" order by L.Date, L.Operator");
    return q;
}

bool TFmQueryLog::queryLog()
{
    // With no data set, nothing is queried and false is returned.
    if (!AdsQueryData) return false;
    const LogQuery q = buildQuery();
    // The data set is closed before its SQL is replaced.
    AdsQueryData->close();
    AdsQueryData->setSql(q.sql, q.params);
    try {
        AdsQueryData->open();
    } catch (const StoreroomError &e) {
        MsgErrBox(QStringLiteral("查询日志失败,原因如下:\r") + e.message());
        return false;
    }
    // Field properties of LogFile are loaded, and the default layout from kGridFields is applied
    // before LoadGridLayout runs.
    DataSetServices::loadFieldProperty({QStringLiteral("LogFile")}, {AdsQueryData});
    QList<ColumnLayout> columns;
    for (const QString &f : kGridFields) columns << ColumnLayout{f, {}, 0, true};
    dbgLog->applyColumnLayout(columns, true);
    LoadGridLayout();

    // The variable list is rebuilt from the conditions in force. The dates are added only when the
    // range filter was applied.
    InitVarList();
    AddVar(QStringLiteral("操作人"), EdOperator->text().trimmed());
    if (ChkDate1->isChecked() && ChkDate2->isChecked()) {
        AddVar(QStringLiteral("开始日期"), DtpDate1->date().toString(QStringLiteral("yyyy-MM-dd")));
        AddVar(QStringLiteral("结束日期"), DtpDate2->date().toString(QStringLiteral("yyyy-MM-dd")));
    }
    AddVar(QStringLiteral("操作动作"), CbAction->currentText());
    AddVar(QStringLiteral("模块名"), CbModule->currentText().trimmed());
    return true;
}

void TFmQueryLog::ActQueryDataExecute()
{
    // Logged with action flag 10, the query code in kSelect's mapping.
    writeLog(QStringLiteral("模块名：[") + windowTitle() + QStringLiteral("]查询数据"), 10);
    queryLog();
}

void TFmQueryLog::lookUpOperator()
{
    const QString code = EdOperator->text().trimmed();
    // An empty code clears the name without a query. A code with no employee also ends with an
    // empty name, since a null variant converts to an empty string.
    const QVariant name =
        code.isEmpty() ? QVariant()
                       : db().scalar(QStringLiteral("select EmpCName from Employees where lower(EmpNo) = lower(?)"), {code});
    EdOperatorName->setText(name.toString());
}

void TFmQueryLog::chooseOperator()
{
    ICommonFunction *f = function();
    if (!f) return;
    // The current code seeds the chooser, and a cancelled choice leaves both fields unchanged.
    QString code = EdOperator->text().trimmed();
    QString name;
    if (!f->SelectEmpInfo(code, name)) return;
    EdOperator->setText(code);
    EdOperatorName->setText(name);
}

void TFmQueryLog::ActViewDetailExecute()
{
    showDetail();
}

void TFmQueryLog::showDetail()
{
    if (!checkViewDetail()) return;
    // The dialog copies the current record of AdsQueryData when it is constructed and runs on the
    // stack until closed.
    TFmLogDetail dialog(*AdsQueryData, this);
    IInteraction::instance().execDialog(&dialog, [&] { return dialog.exec(); });
}

void TFmQueryLog::clearLog()
{
    // The command is disabled without the right; checked again here because
    // clearing cannot be undone.
    if (!HasRight(Priv::Tequn)) {
        MsgErrBox(QStringLiteral("[") + logon().UserID + QStringLiteral("]没有授权,请联系系统管理员!"));
        return;
    }
    // Any answer other than Yes cancels.
    if (MsgYesnoBox(QStringLiteral("确定要删除日志文件吗?")) != MrYes) return;
    {
        // The wait indicator covers only the deletion and ends before the re-query.
        // clearOperationLog is given the user and this form's class name.
        ScopedWait wait(QStringLiteral("正在删除日志文件..."));
        clearOperationLog(db(), logon().UserID, GetClassNameEx());
    }
    // The grid is queried again so it shows what remains.
    queryLog();
}

// Builds read-only fields from the given record's current values and stores each in boxes_ under
// its caption, so shownText can read them back.
TFmLogDetail::TFmLogDetail(const DataSet &row, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FmLogDetail"));
    setWindowTitle(QStringLiteral("日志明细"));
    auto *form = new QFormLayout;
    auto line = [&](const QString &caption, const QString &text) {
        auto *box = new QLineEdit(text, this);
        box->setReadOnly(true);
        form->addRow(caption, box);
        boxes_.insert(caption, box);
    };
    auto pair = [&](const QString &caption, const QString &first, const QString &second) {
        auto *row = new QHBoxLayout;
        auto *a = new QLineEdit(first, this);
        auto *b = new QLineEdit(second, this);
        a->setReadOnly(true);
        b->setReadOnly(true);
        row->addWidget(a);
        row->addWidget(b, 1);
        form->addRow(caption, row);
        boxes_.insert(caption, a);
        // The second box of a pair is stored under the caption plus '+', which is how shownText
        // finds it.
        boxes_.insert(caption + u'+', b);
    };
    line(QStringLiteral("编号："), row.text(QStringLiteral("Logid")));
    line(QStringLiteral("日期："), row.dateTime(QStringLiteral("Date")).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    pair(QStringLiteral("操作员："), row.text(QStringLiteral("Operator")), row.text(QStringLiteral("EmpcName")));
    auto *descs = new QPlainTextEdit(row.text(QStringLiteral("Descs")), this);
    descs->setReadOnly(true);
    form->addRow(QStringLiteral("动作描述："), descs);
    boxes_.insert(QStringLiteral("动作描述："), descs);
    pair(QStringLiteral("动作标志："), row.text(QStringLiteral("iFlag")), row.text(QStringLiteral("FlagDesc")));
    line(QStringLiteral("类名："), row.text(QStringLiteral("ModuleClass")));
    line(QStringLiteral("模块名："), row.text(QStringLiteral("ModuleName")));

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    auto *ok = new QPushButton(QStringLiteral("O.确定"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    resize(420, 360);
}

// Returns a single box's text, a pair's two texts joined by a space (for example, the operator
// code then the employee name), or the description text. An unknown caption gives an empty string.
QString TFmLogDetail::shownText(const QString &caption) const
{
    QWidget *w = boxes_.value(caption);
    if (auto *edit = qobject_cast<QLineEdit *>(w)) {
        const QWidget *second = boxes_.value(caption + u'+');
        const auto *other = qobject_cast<const QLineEdit *>(second);
        return other ? edit->text() + u' ' + other->text() : edit->text();
    }
    if (auto *text = qobject_cast<QPlainTextEdit *>(w)) return text->toPlainText();
    return {};
}

void registerQueryLogForms(FormRegistry &registry)
{
    // The form is added to the registry under FormKind::MdiChild.
    registry.add<TFmQueryLog>(FormKind::MdiChild);
}

} // namespace storeroom
