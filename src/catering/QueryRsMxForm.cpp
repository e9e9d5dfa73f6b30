/*
 * Lists sold lines from the point-of-sale database through SalesPosting and posts them to stock.
 * filter() turns the condition panel into a SoldLineFilter, which both queryLines and postLines
 * pass to SalesPosting::lines; postLines writes its progress into the log panel and then lists the
 * lines again so their new state shows. A delegate colours each row by its posting fields, and the
 * report actions set their variables from the same conditions before the base prints.
 */
#include "QueryRsMxForm.h"

#include "DataSet.h"
#include "Database.h"
#include "FormServices.h"
#include "ICommonFunction.h"
#include "IMainForm.h"
#include "Interaction.h"
#include "MessageBoxes.h"
#include "OutsideDatabase.h"
#include "PosLink.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace storeroom {
namespace {

// Field names of the listed lines; kCaptions holds the caption for the same index, and queryLines
// pairs them by index, so both lists must keep the same length and order.
const QStringList kFields{QStringLiteral("rec_no"), QStringLiteral("Fno"), QStringLiteral("rs_cName"), QStringLiteral("cod"),
                          QStringLiteral("Nm"), QStringLiteral("Qtt"), QStringLiteral("dw"), QStringLiteral("prc"),
                          QStringLiteral("Amt"), QStringLiteral("Dat"), QStringLiteral("Input_dat"), QStringLiteral("Input_op"),
                          QStringLiteral("b_do_ok"), QStringLiteral("rs_do_desc"), QStringLiteral("rs_do_date")};
const QStringList kCaptions{QStringLiteral("编号"), QStringLiteral("帐号"), QStringLiteral("餐厅"), QStringLiteral("菜式编码"),
                            QStringLiteral("名称"), QStringLiteral("数量"), QStringLiteral("单位"), QStringLiteral("单价"),
                            QStringLiteral("金额"), QStringLiteral("系统日期"), QStringLiteral("录单日期"), QStringLiteral("操作员"),
                            QStringLiteral("过帐"), QStringLiteral("过帐描述"), QStringLiteral("过帐日期")};

// Posted lines blue, failed ones (tried, not posted) gray; the grid's own
// delegate still paints the current line.
class PostingStateDelegate : public QStyledItemDelegate {
public:
    // base is the grid's previous delegate, which still does the painting; this delegate only
    // changes the text colour in a copy of the option.
    PostingStateDelegate(DataSet *lines, QAbstractItemDelegate *base, QObject *parent)
        : QStyledItemDelegate(parent), lines_(lines), base_(base) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem o(option);
        const int row = index.row();
        // Field positions are looked up on every paint, so they follow whatever columns the last
        // query returned.
        const int ok = lines_->fieldIndex(QStringLiteral("b_do_ok"));
        const int tried = lines_->fieldIndex(QStringLiteral("rs_do_date"));
        // Rows without a b_do_ok field or past the end of the dataset keep the default colours.
        if (ok >= 0 && row < lines_->rowCount()) {
            // A non-zero b_do_ok wins; otherwise a set rs_do_date marks a line that was tried and
            // not posted, and a line never tried keeps the normal text colour.
            if (lines_->valueAt(row, ok).toLongLong() != 0)
                o.palette.setColor(QPalette::Text, QColor(Qt::blue));
            else if (tried >= 0 && !lines_->valueAt(row, tried).isNull())
                o.palette.setColor(QPalette::Text, QColor(Qt::gray));
        }
        base_->paint(painter, o, index);
    }

private:
    DataSet *lines_;
    QAbstractItemDelegate *base_;
};

} // namespace

TFmQueryRsMx::TFmQueryRsMx(QWidget *parent) : TBaseQueryFrm(parent)
{
    setObjectName(QStringLiteral("FmQueryRsMx"));
    setWindowTitle(QStringLiteral("菜式材料出库"));
    // The posting action carries the Priv::Pass privilege and runs postLines inside guarded.
    ActPost = new TxAction(QStringLiteral("&T过帐"), Priv::Pass, this);
    ActPost->setObjectName(QStringLiteral("ActPost"));
    addAction(ActPost);
    connect(ActPost, &QAction::triggered, this, [this] { guarded([this] { postLines(); }); });
    PopMenuQuery->addSeparator();
    PopMenuQuery->addAction(ActPost);
    if (BtnViewDetail) BtnViewDetail->setText(QStringLiteral("&D材料组成"));

    buildConditions();
    auto *heading = new QLabel(QStringLiteral("本模块主要处理前台餐厅出品的组成配料的出库、核算     <===未处理单据有可能是取消的菜式或未结帐的菜式."), this);
    resultLayout()->addWidget(heading);
    dbgLines = new TDBGridehEx(this);
    dbgLines->setObjectName(QStringLiteral("dbgLines"));
    dbgLines->setEditTriggers(QAbstractItemView::NoEditTriggers);
    if (AdsQueryData) {
        AdsQueryData->setReadOnly(true);
        dbgLines->setDataSet(AdsQueryData);
        // The delegate is parented to the grid and wraps the delegate the grid already had.
        dbgLines->setItemDelegate(new PostingStateDelegate(AdsQueryData, dbgLines->itemDelegate(), dbgLines));
    }
    resultLayout()->addWidget(dbgLines, 1);

    // The log panel stays hidden until a posting run shows it; its × button hides it again.
    PanelLog = new QWidget(this);
    auto *logLayout = new QHBoxLayout(PanelLog);
    logLayout->setContentsMargins(0, 0, 0, 0);
    MemoLog = new QPlainTextEdit(PanelLog);
    MemoLog->setObjectName(QStringLiteral("MemoLog"));
    MemoLog->setReadOnly(true);
    MemoLog->setMaximumHeight(120);
    auto *hide = new QToolButton(PanelLog);
    hide->setText(QStringLiteral("×"));
    hide->setToolTip(QStringLiteral("取消状态栏"));
    logLayout->addWidget(MemoLog, 1);
    logLayout->addWidget(hide, 0, Qt::AlignTop);
    PanelLog->hide();
    resultLayout()->addWidget(PanelLog);
    connect(hide, &QToolButton::clicked, PanelLog, &QWidget::hide);
    // Double-clicking a line opens the cost card of its dish, the same as the detail button.
    connect(dbgLines, &QAbstractItemView::doubleClicked, this, [this] { guarded([this] { ActViewDetailExecute(); }); });
    setDbgrid({dbgLines}, {QStringLiteral("菜式材料出库")});
}

void TFmQueryRsMx::buildConditions()
{
    auto *grid = new QGridLayout(PanelBDS);
    grid->setContentsMargins(2, 2, 2, 2);
    // The start date defaults to the first day of the current month and the end date to today,
    // both taken from IInteraction's clock.
    const QDate today = IInteraction::instance().now().date();
    auto dateBox = [this](QCheckBox *&check, QDateEdit *&edit, const QString &name, const QDate &date) {
        check = new QCheckBox(PanelBDS);
        check->setObjectName(QStringLiteral("Chk") + name);
        check->setChecked(true);
        edit = new QDateEdit(date, PanelBDS);
        edit->setObjectName(QStringLiteral("Dtp") + name);
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        // Unticking a date box disables its editor, and filter() then leaves that bound open.
        connect(check, &QCheckBox::toggled, edit, &QDateEdit::setEnabled);
    };
    dateBox(ChkDate1, DtpDate1, QStringLiteral("Date1"), QDate(today.year(), today.month(), 1));
    dateBox(ChkDate2, DtpDate2, QStringLiteral("Date2"), today);
    grid->addWidget(new QLabel(QStringLiteral("开始日期:"), PanelBDS), 0, 0);
    auto *d1 = new QHBoxLayout;
    d1->addWidget(ChkDate1);
    d1->addWidget(DtpDate1, 1);
    grid->addLayout(d1, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("结束日期:"), PanelBDS), 1, 0);
    auto *d2 = new QHBoxLayout;
    d2->addWidget(ChkDate2);
    d2->addWidget(DtpDate2, 1);
    grid->addLayout(d2, 1, 1);

    grid->addWidget(new QLabel(QStringLiteral("菜式编码:"), PanelBDS), 0, 2);
    auto *dish = new QHBoxLayout;
    EdDishCode = new QLineEdit(PanelBDS);
    EdDishCode->setObjectName(QStringLiteral("EdDishCode"));
    auto *pick = new QToolButton(PanelBDS);
    pick->setText(QStringLiteral("..."));
    dish->addWidget(EdDishCode, 1);
    dish->addWidget(pick);
    grid->addLayout(dish, 0, 3);
    connect(pick, &QToolButton::clicked, this, [this] { guarded([this] { pickDish(); }); });
    grid->addWidget(new QLabel(QStringLiteral("帐号:"), PanelBDS), 1, 2);
    EdAccount = new QLineEdit(PanelBDS);
    EdAccount->setObjectName(QStringLiteral("EdAccount"));
    grid->addWidget(EdAccount, 1, 3);

    auto *states = new QHBoxLayout;
    auto radio = [this, states](QRadioButton *&button, const QString &text, const char *name) {
        button = new QRadioButton(text, PanelBDS);
        button->setObjectName(QLatin1String(name));
        states->addWidget(button);
    };
    radio(RbPosted, QStringLiteral("已处理记录"), "RbPosted");
    radio(RbUnposted, QStringLiteral("未处理记录"), "RbUnposted");
    radio(RbFailed, QStringLiteral("处理失败记录"), "RbFailed");
    radio(RbAll, QStringLiteral("所有记录"), "RbAll");
    // "所有记录" is checked by default, so filter() sets no posting state.
    RbAll->setChecked(true);
    grid->addLayout(states, 2, 0, 1, 4);
    auto *post = new QPushButton(QStringLiteral("&T过帐"), PanelBDS);
    post->setObjectName(QStringLiteral("BtnPost"));
    // The button starts disabled and afterwards follows the action's enabledChanged signal;
    // clicking it triggers ActPost.
    post->setEnabled(false);
    connect(post, &QPushButton::clicked, ActPost, &QAction::trigger);
    connect(ActPost, &QAction::enabledChanged, post, &QPushButton::setEnabled);
    grid->addWidget(post, 2, 4);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
}

SoldLineFilter TFmQueryRsMx::filter() const
{
    SoldLineFilter f;
    // A date bound is set only when its box is ticked; otherwise the SoldLineFilter member keeps
    // its default.
    if (ChkDate1->isChecked()) f.from = DtpDate1->date();
    if (ChkDate2->isChecked()) f.to = DtpDate2->date();
    f.dishCode = EdDishCode->text().trimmed();
    f.account = EdAccount->text().trimmed();
    // When RbAll is checked none of these branches runs and the state keeps its default.
    if (RbPosted->isChecked()) f.state = SoldLineFilter::State::Posted;
    else if (RbUnposted->isChecked()) f.state = SoldLineFilter::State::Unposted;
    else if (RbFailed->isChecked()) f.state = SoldLineFilter::State::Failed;
    return f;
}

bool TFmQueryRsMx::queryLines()
{
    OutsideDatabase *pos = nullptr;
    try {
        // Either failure reports its own message and leaves pos null, so the check below then also
        // shows the "no connection" box.
        pos = &PosLink::shared(db());
    } catch (const Refusal &e) {
        MsgErrBox(e.message());
    } catch (const StoreroomError &e) {
        MsgErrBox(QStringLiteral("连接餐饮系统数据库有误,请重新设置连接参数!\r\n") + e.message());
    }
    if (!pos) {
        MsgErrBox(QStringLiteral("没有连接到餐饮系统数据库."));
        return false;
    }
    try {
        // The posting object is built only to read the lines for the current filter; nothing is
        // posted here.
        SalesPosting posting(db(), *pos, logon().UserID);
        // Any error opening the rows reports once and returns false before the column setup below
        // runs.
        AdsQueryData->openRows(posting.lines(filter()));
    } catch (const Refusal &e) {
        MsgErrBox(e.message());
        return false;
    } catch (const StoreroomError &e) {
        MsgErrBox(QStringLiteral("出错\r\n") + e.message() + QStringLiteral("\r\n") + QStringLiteral("请检查连接餐饮参数是否正确."));
        return false;
    }
    // SQLite keeps dates as text; show every backend's dates alike.
    for (const char *date : {"Dat", "Input_dat", "rs_do_date"}) AdsQueryData->setFieldType(QLatin1String(date), FieldType::DateTime);
    // Quantities show with two decimals.
    AdsQueryData->setFieldType(QStringLiteral("Qtt"), FieldType::Decimal, 2);
    for (int i = 0; i < kFields.size(); ++i) dbgLines->setColumnCaption(kFields[i], kCaptions[i]);
    // The store column, when the query returns one, is kept in the dataset but hidden from the
    // grid.
    const int store = dbgLines->columnOfField(QStringLiteral("store"));
    if (store >= 0) dbgLines->setColumnHidden(store, true);
    // The footer shows the row caption under rec_no and sums of quantity and amount.
    dbgLines->setFooters({QStringLiteral("rec_no"), QStringLiteral("Qtt"), QStringLiteral("Amt")},
                         {FooterKind::Caption, FooterKind::Sum, FooterKind::Sum});
    return true;
}

void TFmQueryRsMx::ActQueryDataExecute()
{
    ScopedWait wait(QStringLiteral("正在查询,请稍候..."));
    queryLines();
}

bool TFmQueryRsMx::postLines()
{
    // Posting needs a listed result; an empty or missing dataset only shows the message.
    if (!AdsQueryData || AdsQueryData->isEmpty()) {
        MsgErrBox(QStringLiteral("没有数据可过帐"));
        return false;
    }
    // Unlike queryLines, errors from the shared connection are not caught here and reach the
    // caller, which for the action is guarded.
    OutsideDatabase &pos = PosLink::shared(db());
    SalesPosting posting(db(), pos, logon().UserID);
    // The lines are read again with the current conditions, so what is posted is what the filter
    // selects now, not only the rows on screen.
    RowSet lines = posting.lines(filter());
    MemoLog->clear();
    PanelLog->show();
    PostingTally t;
    {
        // The wait cursor lasts only for the posting run, not for the summary and the new query.
        ScopedWait wait(QStringLiteral("正在过帐,请稍候..."));
        // Each log line from the run goes straight into MemoLog; the progress callback lets the
        // window repaint without taking user input and always returns true.
        t = posting.post(lines, [this](const QString &line) { MemoLog->appendPlainText(line); },
                         [](int, int) {
                             QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                             return true;
                         });
    }
    // The tally counts posted lines, lines of dishes without recipe lines, lines short of stock
    // and failed lines.
    MemoLog->appendPlainText(QStringLiteral("已过帐 %1, 没有定义组成材料 %2, 库存不足 %3, 失败 %4")
                                 .arg(t.posted).arg(t.noRecipe).arg(t.shortOfStock).arg(t.failed));
    writeLog(QStringLiteral("模块名：[%1]过帐: 已过帐 %2, 失败 %3").arg(windowTitle()).arg(t.posted).arg(t.failed), 3);
    // Listing again refreshes the posting fields, so newly posted lines turn blue and failed ones
    // gray.
    queryLines();
    return true;
}

void TFmQueryRsMx::pickDish()
{
    QString code = EdDishCode->text().trimmed(), name, unit;
    Decimal price, cost;
    // The picker also fills name, unit, price and cost, but only the chosen code is kept; on
    // cancel or without the function service the edit is unchanged.
    if (function() && function()->SelectRsParam(code, name, unit, price, cost)) EdDishCode->setText(code);
}

void TFmQueryRsMx::ActViewDetailExecute()
{
    if (!checkViewDetail()) return;
    // The cost card of the line's dish; the cost-card list when it has none yet.
    const QString billNo = db().scalar(QStringLiteral("select BillNo from FMenu where lower(fMenuId) = lower(?) order by BillNo"),
                                       {AdsQueryData->text(QStringLiteral("cod")).trimmed()})
                               .toString();
    // An empty result means no cost card for the dish, so the cost-card list opens instead of a
    // single card.
    if (billNo.isEmpty()) OpenModule(QStringLiteral("baseinfo.bpl;TFmMenuList"));
    else FormServices::ViewDetailData(QStringLiteral("baseinfo.bpl;TFmMenuList"), QStringLiteral("BillNo"), billNo, QString());
}

QString TFmQueryRsMx::rangeCaption() const
{
    if (RbPosted->isChecked()) return RbPosted->text();
    if (RbUnposted->isChecked()) return RbUnposted->text();
    if (RbFailed->isChecked()) return QStringLiteral("处理失失败记录");
    return RbAll->text();
}

void TFmQueryRsMx::setReportVariables()
{
    // The dates go to the report only when both bounds are set; a single bound reports "-" for
    // both.
    const bool both = ChkDate1->isChecked() && ChkDate2->isChecked();
    AddVar(QStringLiteral("记录范围"), rangeCaption());
    AddVar(QStringLiteral("开始日期"), both ? DtpDate1->date().startOfDay().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QStringLiteral("-"));
    AddVar(QStringLiteral("结束日期"), both ? DtpDate2->date().startOfDay().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QStringLiteral("-"));
    // An empty dish code is reported as "-".
    const QString code = EdDishCode->text().trimmed();
    AddVar(QStringLiteral("菜式编码"), code.isEmpty() ? QStringLiteral("-") : code);
}

void TFmQueryRsMx::ActPrintFromFileExecute()
{
    // The variables are set before the base prints, so the report sees the current conditions.
    setReportVariables();
    TBaseQueryFrm::ActPrintFromFileExecute();
}

void TFmQueryRsMx::ActReportDesignExecute()
{
    setReportVariables();
    TBaseQueryFrm::ActReportDesignExecute();
}

} // namespace storeroom
