/*
 * A three-page wizard (welcome, source connection, import) that copies data from an older
 * store-room database into the current one. The constructor decides available_ once; when it is
 * false, only the notice is shown and the buttons and the analyse box stay disabled. connection()
 * turns the page-two fields into an OutsideConnection, which is used both to list databases when
 * the drop-down opens and to open the source in finish. finish gives LegacyImport a select
 * callback over the old database and shows its progress callbacks in the step boxes and the
 * progress bar, while importing_ locks navigation. Server names used before are kept through
 * ReadRunInfo/SaveRunInfo as a ';'-joined list.
 */
#include "UpdateForm.h"

#include "AdminWidgets.h"
#include "ICommonFunction.h"
#include "IMainForm.h"
#include "MessageBoxes.h"
#include "OutsideDatabase.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace storeroom {
namespace {

// The run-info section and key under which remembered server names are stored.
const QString kRunInfoClass = QStringLiteral("TFmUpdate");
const QString kServersKey = QStringLiteral("Servers");
// Appended to a step's caption once that step has finished.
const QString kDone = QStringLiteral("   完成");
// Indexed by page number; showPage reads it with value(), so a page outside 0–2 gets an empty
// title.
const QStringList kPageTitles = {QStringLiteral("第一步:欢迎"), QStringLiteral("第二步:选择数据源"), QStringLiteral("第三步:完成升级")};

// The list of a server's databases, asked of the database every server has.
struct DatabaseList {
    QString catalogue;
    QString sql;
};
// Gives the catalogue to connect to and the query whose first column lists database names. SQLite
// has no server to ask, so it returns an empty query, which fillDatabases takes as nothing to
// list.
DatabaseList databaseListOf(OutsideDialect dialect)
{
    switch (dialect) {
    case OutsideDialect::SqlServer: return {QStringLiteral("master"), QStringLiteral("select name from sysdatabases order by dbid")};
    case OutsideDialect::PostgreSQL:
        return {QStringLiteral("postgres"), QStringLiteral("select datname from pg_database where not datistemplate order by datname")};
    case OutsideDialect::SQLite: break;
    }
    return {};
}

} // namespace

void TFillOnOpenCombo::showPopup()
{
    // Running the callback first fills the list before Qt shows it.
    if (beforeOpen) beforeOpen();
    QComboBox::showPopup();
}

TFmUpdate::TFmUpdate(QWidget *parent) : TBaseFm(parent)
{
    setObjectName(QStringLiteral("FmUpdate"));
    setWindowTitle(QStringLiteral("数据库升级"));
    FisDialog = true;
    auto *layout = new QVBoxLayout(this);
    auto *body = new QHBoxLayout;
    auto *picture = new QLabel(QStringLiteral("升\n级"), this);
    QFont pf = picture->font();
    pf.setPointSize(pf.pointSize() + 20);
    picture->setFont(pf);
    picture->setAlignment(Qt::AlignCenter);
    picture->setStyleSheet(QStringLiteral("color: white; background: #1565C0; border-radius: 8px;"));
    picture->setFixedWidth(110);
    body->addWidget(picture);
    auto *right = new QVBoxLayout;
    LblTitle = new QLabel(this);
    LblTitle->setObjectName(QStringLiteral("LblTitle"));
    QFont tf = LblTitle->font();
    tf.setBold(true);
    tf.setPointSize(tf.pointSize() + 3);
    LblTitle->setFont(tf);
    right->addWidget(LblTitle);
    Pages = new QStackedWidget(this);
    right->addWidget(Pages, 1);
    body->addLayout(right, 1);
    layout->addLayout(body, 1);

    // Page 1: welcome.
    auto *welcome = new QWidget(Pages);
    auto *w = new QVBoxLayout(welcome);
    LblWelcome = new QLabel(QStringLiteral("欢迎使用数据库升级向导，通过本向导可以把旧\n\n仓库系统数据升级到本仓库系统中。\n\n"
                                           "注意：以前用本向导升级过的系统再次升级有可\n\n能会出现错误！"),
                            welcome);
    LblWelcome->setWordWrap(true);
    w->addWidget(LblWelcome);
    LblNotice = new QLabel(QStringLiteral("注意：\n  当前升级功能不可用，请在系\n  统设置里把相关参数设置好，\n  并启用系统后才能升级数据库。"),
                           welcome);
    LblNotice->setObjectName(QStringLiteral("LblNotice"));
    LblNotice->setStyleSheet(QStringLiteral("color: red"));
    LblNotice->hide();
    w->addWidget(LblNotice);
    ChkAnalyse = new QCheckBox(QStringLiteral("分析仓库编码，并自动分类"), welcome);
    ChkAnalyse->setObjectName(QStringLiteral("ChkAnalyse"));
    w->addWidget(ChkAnalyse);
    w->addStretch(1);
    Pages->addWidget(welcome);

    // Page 2: the old database.
    auto *source = new QWidget(Pages);
    auto *form = new QFormLayout(source);
    CbDriver = new QComboBox(source);
    CbDriver->setObjectName(QStringLiteral("CbDriver"));
    CbDriver->addItem(QStringLiteral("SQL Server (ODBC)"), QStringLiteral("QODBC"));
    CbDriver->addItem(QStringLiteral("PostgreSQL"), QStringLiteral("QPSQL"));
    CbDriver->addItem(QStringLiteral("SQLite 数据库文件"), QStringLiteral("QSQLITE"));
    CbServer = new QComboBox(source);
    CbServer->setObjectName(QStringLiteral("CbServer"));
    CbServer->setEditable(true);
    BtnServers = button(source, QStringLiteral("..."), QStringLiteral("BtnServers"));
    BtnServers->setToolTip(QStringLiteral("取得Sql Server服务器列表"));
    auto *serverRow = new QHBoxLayout;
    serverRow->addWidget(CbServer, 1);
    serverRow->addWidget(BtnServers);
    EdUser = new QLineEdit(QStringLiteral("sa"), source);
    EdUser->setObjectName(QStringLiteral("EdUser"));
    EdPassword = new QLineEdit(source);
    EdPassword->setObjectName(QStringLiteral("EdPassword"));
    EdPassword->setEchoMode(QLineEdit::Password);
    CbDatabase = new TFillOnOpenCombo(source);
    CbDatabase->setObjectName(QStringLiteral("CbDatabase"));
    CbDatabase->setEditable(true);
    // The list is rebuilt on every opening and goes through guarded like the form's other actions.
    CbDatabase->beforeOpen = [this] { guarded([this] { fillDatabases(); }); };
    form->addRow(QStringLiteral("数据库类型："), CbDriver);
    form->addRow(QStringLiteral("SQLSERVER 服务器："), serverRow);
    form->addRow(QStringLiteral("登录SQLSERVER 用户名："), EdUser);
    form->addRow(QStringLiteral("登录SQLSERVER 密码："), EdPassword);
    form->addRow(QStringLiteral("数据库："), CbDatabase);
    auto *hint = new QLabel(QStringLiteral("SQLite: 数据库填写旧系统数据库文件的路径。"), source);
    hint->setStyleSheet(QStringLiteral("color: gray"));
    form->addRow(QString(), hint);
    Pages->addWidget(source);

    // Page 3: the import.
    auto *run = new QWidget(Pages);
    auto *r = new QVBoxLayout(run);
    // The boxes are stored by step value, so ChkSteps[step] finds the box for any LegacyStep
    // passed to the progress callbacks.
    for (int i = 0; i < kLegacyStepCount; ++i) {
        auto *box = new QCheckBox(legacyStepCaption(LegacyStep(i)), run);
        box->setObjectName(QStringLiteral("ChkStep%1").arg(i + 1));
        // Only the import ticks them.
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Without focus as well, the keyboard cannot toggle the boxes either.
        box->setFocusPolicy(Qt::NoFocus);
        ChkSteps[size_t(i)] = box;
        r->addWidget(box);
    }
    LblProgress = new QLabel(run);
    LblProgress->setObjectName(QStringLiteral("LblProgress"));
    LblProgress->hide();
    Progress = new QProgressBar(run);
    Progress->setObjectName(QStringLiteral("Progress"));
    Progress->hide();
    r->addWidget(LblProgress);
    r->addWidget(Progress);
    r->addStretch(1);
    Pages->addWidget(run);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    BtnPrior = button(this, QStringLiteral("&P.上一步"), QStringLiteral("BtnPrior"));
    BtnNext = button(this, QStringLiteral("&N.下一步"), QStringLiteral("BtnNext"));
    BtnFinish = button(this, QStringLiteral("&D.完成"), QStringLiteral("BtnFinish"));
    BtnCancel = button(this, QStringLiteral("&C.取消"), QStringLiteral("BtnCancel"));
    for (QPushButton *b : {BtnPrior, BtnNext, BtnFinish, BtnCancel}) buttons->addWidget(b);
    layout->addLayout(buttons);
    BtnNext->setDefault(true);
    connect(BtnPrior, &QPushButton::clicked, this, [this] { guarded([this] { goPrior(); }); });
    connect(BtnNext, &QPushButton::clicked, this, [this] { guarded([this] { goNext(); }); });
    connect(BtnFinish, &QPushButton::clicked, this, [this] { guarded([this] { finish(); }); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { closeWithResult(ModalCancel); });
    connect(BtnServers, &QPushButton::clicked, this, [this] {
        guarded([this] {
            fillServers();
            MsginfoBox(QStringLiteral("取得SQL SERVER服务列表成功!"));
        });
    });
    // A SQLite source needs only the file path in the database field, so the server, the list
    // button, the user and the password are disabled.
    connect(CbDriver, &QComboBox::currentIndexChanged, this, [this] {
        const bool file = CbDriver->currentData().toString() == QLatin1String("QSQLITE");
        for (QWidget *wgt : {static_cast<QWidget *>(CbServer), static_cast<QWidget *>(BtnServers),
                             static_cast<QWidget *>(EdUser), static_cast<QWidget *>(EdPassword)})
            wgt->setEnabled(!file);
    });
    resize(640, 420);

    // Short-circuiting means systemStarted is asked only when a main service exists. The result is
    // fixed for the life of the window.
    available_ = mainService() && LegacyImport::systemStarted(db());
    if (!available_) {
        LblNotice->show();
        LblTitle->setVisible(false);
        for (QWidget *wgt : {static_cast<QWidget *>(BtnPrior), static_cast<QWidget *>(BtnNext),
                             static_cast<QWidget *>(BtnFinish), static_cast<QWidget *>(BtnCancel),
                             static_cast<QWidget *>(ChkAnalyse)})
            wgt->setEnabled(false);
    }
    {
        // The server list is filled even when the import is unavailable.
        ScopedWait wait(QStringLiteral("正在进入数据升级系统..."));
        fillServers();
    }
    showPage(0);
}

// The title always follows the page. The buttons are changed only when the wizard is available, so
// a disabled wizard stays fully disabled. Prior works on pages 1–2, Next on 0–1 and Finish only on
// page 2, and all of them are off while importing_.
void TFmUpdate::showPage(int page)
{
    Pages->setCurrentIndex(page);
    LblTitle->setText(kPageTitles.value(page));
    if (!available_) return;
    BtnPrior->setEnabled(page > 0 && !importing_);
    BtnNext->setEnabled(page < 2 && !importing_);
    BtnFinish->setEnabled(page == 2 && !importing_);
    BtnCancel->setEnabled(!importing_);
    if (page == 1) CbServer->setFocus();
}

void TFmUpdate::goNext()
{
    // The bounds keep the page within 0–2.
    if (available_ && Pages->currentIndex() < 2) showPage(Pages->currentIndex() + 1);
}

void TFmUpdate::goPrior()
{
    if (available_ && Pages->currentIndex() > 0) showPage(Pages->currentIndex() - 1);
}

// Rebuilds the list as "localhost" first, then the remembered names, splitting at ';', skipping
// empties and adding names not already present. The typed text is selected if it is listed,
// otherwise it is put back as edit text. For example, remembered "a;;b" with "c" typed gives
// localhost, a, b, with the edit text "c".
void TFmUpdate::fillServers()
{
    QString remembered;
    if (ICommonFunction *f = function()) f->ReadRunInfo(kRunInfoClass, kServersKey, remembered);
    const QString typed = CbServer->currentText();
    CbServer->clear();
    CbServer->addItem(QStringLiteral("localhost"));
    for (const QString &server : remembered.split(u';', Qt::SkipEmptyParts))
        if (CbServer->findText(server) < 0) CbServer->addItem(server);
    CbServer->setCurrentIndex(typed.isEmpty() ? 0 : std::max(0, CbServer->findText(typed)));
    if (!typed.isEmpty() && CbServer->findText(typed) < 0) CbServer->setEditText(typed);
}

// Names containing ';' are skipped because ';' separates the stored list. The server moves to the
// front and at most 10 are kept: "a;b;c" with "b" becomes "b;a;c".
void TFmUpdate::rememberServer()
{
    ICommonFunction *f = function();
    const QString server = CbServer->currentText().trimmed();
    if (!f || server.isEmpty() || server.contains(u';')) return;
    QString remembered;
    f->ReadRunInfo(kRunInfoClass, kServersKey, remembered);
    QStringList servers = remembered.split(u';', Qt::SkipEmptyParts);
    servers.removeAll(server);
    servers.prepend(server);
    f->SaveRunInfo(kRunInfoClass, kServersKey, servers.mid(0, 10).join(u';'));
}

// For SQLite only the driver and the file path are set. The password is the only field that is not
// trimmed.
OutsideConnection TFmUpdate::connection() const
{
    OutsideConnection c;
    c.driver = CbDriver->currentData().toString();
    c.database = CbDatabase->currentText().trimmed();
    if (c.driver != QLatin1String("QSQLITE")) {
        c.server = CbServer->currentText().trimmed();
        c.user = EdUser->text().trimmed();
        c.password = EdPassword->text();
    }
    return c;
}

// Connects to the listing catalogue instead of the typed database, and keeps the typed name
// selected only if the server lists it. The list is cleared before connecting, so a failed
// connection leaves it empty.
void TFmUpdate::fillDatabases()
{
    OutsideConnection c = connection();
    const DatabaseList list = databaseListOf(c.dialect());
    if (list.sql.isEmpty()) return;
    const QString typed = CbDatabase->currentText();
    CbDatabase->clear();
    c.database = list.catalogue;
    std::unique_ptr<OutsideDatabase> server;
    try {
        server = OutsideDatabase::open(c);
    } catch (const StoreroomError &) {
        Msgbox(QStringLiteral("数据库连接失败!"), QStringLiteral("提示"), MsgButtons::Ok, MsgIcon::Information);
        return;
    }
    for (const Row &row : server->select(list.sql)) CbDatabase->addItem(row.value(0).toString());
    const int found = CbDatabase->findText(typed);
    if (found >= 0) CbDatabase->setCurrentIndex(found);
}

void TFmUpdate::resetStepBoxes()
{
    // Unticking and restoring the captions removes the "完成" marks of an earlier attempt.
    for (int i = 0; i < kLegacyStepCount; ++i) {
        ChkSteps[size_t(i)]->setChecked(false);
        ChkSteps[size_t(i)]->setText(legacyStepCaption(LegacyStep(i)));
    }
}

void TFmUpdate::finish()
{
    // The "退出" caption is set only after a successful import, so the same button then closes the
    // window.
    if (BtnFinish->text() == QLatin1String("退出")) {
        closeWithResult(ModalOk);
        return;
    }
    if (!available_ || importing_) return;
    std::unique_ptr<OutsideDatabase> old;
    // The source is opened before anything changes. On failure the message shows the error and no
    // server is remembered.
    try {
        old = OutsideDatabase::open(connection());
    } catch (const StoreroomError &e) {
        MsgErrBox(QStringLiteral("未连接到数据库,导入数据失败!\r") + e.message());
        return;
    }
    rememberServer();
    resetStepBoxes();
    // Sets importing_ for showPage and restores it even if an exception leaves the function.
    QScopedValueRollback busy(importing_, true);
    showPage(2);
    LblProgress->show();
    Progress->show();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    LegacyImportProgress progress;
    progress.stepStarted = [this](LegacyStep step, int rows) {
        LblProgress->setText(QStringLiteral("正在导入%1,请稍候...").arg(legacyStepCaption(step)));
        // std::max(rows, 1) avoids a 0–0 range, which QProgressBar shows as a busy indicator.
        Progress->setRange(0, std::max(rows, 1));
        Progress->setValue(0);
        // Repaints the label and bar without letting clicks or keys reach the form mid-import.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    progress.rowDone = [this](LegacyStep, int row, int) {
        Progress->setValue(row);
        // Events are processed only every 50 rows to limit their cost: row 100 repaints, row 101
        // does not.
        if (row % 50 == 0) QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    progress.stepDone = [this](LegacyStep step) {
        QCheckBox *box = ChkSteps[size_t(step)];
        box->setChecked(true);
        box->setText(legacyStepCaption(step) + kDone);
    };
    LegacyImportOptions options;
    options.analyseStoreCodes = ChkAnalyse->isChecked();
    try {
        // The callback captures old by reference; the source stays open until finish returns, so
        // every select runs on a live connection.
        const LegacyImportCounts counts =
            LegacyImport(db(), [&old](const QString &sql) { return old->select(sql); }).run(options, progress);
        QApplication::restoreOverrideCursor();
        LblProgress->setText(QStringLiteral("导入数据成功"));
        writeLog(QStringLiteral("模块名：[") + windowTitle() + QStringLiteral("]导入数据: 物品%1项, 库存%2项")
                     .arg(counts[LegacyStep::Goods]).arg(counts[LegacyStep::Stock]),
                 12);
        MsginfoBox(QStringLiteral("导入数据成功!"));
        // The next Finish click closes the window with ModalOk.
        BtnFinish->setText(QStringLiteral("退出"));
    } catch (const StoreroomError &e) {
        QApplication::restoreOverrideCursor();
        // Everything was rolled back: the boxes show how far it came.
        LblProgress->setText(QStringLiteral("导入数据失败,没有导入任何数据"));
        MsgErrBox(QStringLiteral("错误\r\n") + e.message());
    }
    // Cleared by hand because the rollback acts only at scope end, and showPage must see false to
    // re-enable the buttons.
    importing_ = false;
    showPage(2);
}

} // namespace storeroom
