/*
 * Edits the connection to the point-of-sale database and the mapping of its outlets to
 * store-rooms. testConnection opens the typed settings into test_, adds PosLink's columns, saves
 * the settings and drops the shared connection; loadOutlets and mapCurrentOutlet work through
 * test_, opening it quietly first when needed. The outlet grid's current row feeds the store-room
 * edit, and mapping re-reads the outlets while keeping the row.
 */
#include "RsSetForm.h"

#include "DataSet.h"
#include "Database.h"
#include "ICommonFunction.h"
#include "IMainForm.h"
#include "MessageBoxes.h"
#include "PosInterface.h"
#include "PosLink.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace storeroom {

TFmRsSet::TFmRsSet(QWidget *parent) : TBaseFm(parent)
{
    setObjectName(QStringLiteral("FmRsSet"));
    setWindowTitle(QStringLiteral("连接餐饮系统参数设置"));
    auto *layout = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    layout->addWidget(PageControl, 1);

    auto *page1 = new QWidget(PageControl);
    auto *form = new QFormLayout(page1);
    CbDriver = new QComboBox(page1);
    CbDriver->setObjectName(QStringLiteral("CbDriver"));
    // Each entry's item data is the Qt SQL driver name that typedConnection stores and
    // loadSettings looks up.
    CbDriver->addItem(QStringLiteral("SQL Server (ODBC/FreeTDS)"), QStringLiteral("QODBC"));
    CbDriver->addItem(QStringLiteral("PostgreSQL"), QStringLiteral("QPSQL"));
    CbDriver->addItem(QStringLiteral("SQLite 数据库文件"), QStringLiteral("QSQLITE"));
    form->addRow(QStringLiteral("数据库类型"), CbDriver);
    auto *modeRow = new QHBoxLayout;
    RgMode = new QButtonGroup(page1);
    auto *windows = new QRadioButton(QStringLiteral("WINDOWS系统验证"), page1);
    auto *sqlLogin = new QRadioButton(QStringLiteral("SQLSERVER验证"), page1);
    // Button id 0 means Windows (integrated) login and id 1 a server login; typedConnection and
    // loadSettings rely on these ids.
    RgMode->addButton(windows, 0);
    RgMode->addButton(sqlLogin, 1);
    sqlLogin->setChecked(true);
    modeRow->addWidget(windows);
    modeRow->addWidget(sqlLogin);
    modeRow->addStretch();
    form->addRow(QStringLiteral("验证模式"), modeRow);
    auto line = [&](QLineEdit *&edit, const char *name, const QString &label) {
        edit = new QLineEdit(page1);
        edit->setObjectName(QLatin1String(name));
        form->addRow(label, edit);
    };
    line(EdServer, "EdServer", QStringLiteral("SQL SERVER服务器"));
    line(EdDbName, "EdDbName", QStringLiteral("数据库名"));
    line(EdUser, "EdUser", QStringLiteral("登录用户名"));
    line(EdPassword, "EdPassword", QStringLiteral("登录用户密码"));
    EdPassword->setEchoMode(QLineEdit::Password);
    auto *test = new QPushButton(QStringLiteral("连接测试"), page1);
    test->setObjectName(QStringLiteral("BtnTest"));
    form->addRow(QString(), test);
    form->addRow(QString(), new QLabel(QStringLiteral("SQL Server 服务器可写作 主机、主机\\实例 或 主机,端口;SQLite 时数据库名为文件路径."), page1));
    PageControl->addTab(page1, QStringLiteral("&a.连接参数"));

    auto *page2 = new QWidget(PageControl);
    auto *v = new QVBoxLayout(page2);
    auto *bar = new QHBoxLayout;
    auto *fetch = new QPushButton(QStringLiteral("获取消费点数据"), page2);
    fetch->setObjectName(QStringLiteral("BtnFetch"));
    bar->addWidget(fetch);
    bar->addWidget(new QLabel(QStringLiteral("仓库编码:"), page2));
    EdStoreRoom = new QLineEdit(page2);
    EdStoreRoom->setObjectName(QStringLiteral("EdStoreRoom"));
    bar->addWidget(EdStoreRoom);
    auto *pick = new QToolButton(page2);
    pick->setText(QStringLiteral("..."));
    bar->addWidget(pick);
    auto *apply = new QPushButton(QStringLiteral("设置对应仓库"), page2);
    apply->setObjectName(QStringLiteral("BtnMap"));
    bar->addWidget(apply);
    bar->addStretch();
    v->addLayout(bar);
    AdsOutlets = new DataSet(db(), this);
    AdsOutlets->setReadOnly(true);
    dbgOutlets = new TDBGridehEx(page2);
    dbgOutlets->setObjectName(QStringLiteral("dbgOutlets"));
    dbgOutlets->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgOutlets->setDataSet(AdsOutlets);
    v->addWidget(dbgOutlets, 1);
    PageControl->addTab(page2, QStringLiteral("&b餐厅消费点与仓库对应关系设置"));

    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("BtnOk"));
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(ok);
    layout->addLayout(bottom);
    setDbgrid({dbgOutlets}, {QStringLiteral("消费点")});

    // The second page by keyboard (Ctrl+B) and for scripted runs.
    auto *fetchAction = new QAction(QStringLiteral("获取消费点数据"), this);
    fetchAction->setObjectName(QStringLiteral("ActFetchOutlets"));
    fetchAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+B")));
    addAction(fetchAction);
    // The shortcut only switches pages; the page change handler below then loads the outlets.
    connect(fetchAction, &QAction::triggered, this, [this] { PageControl->setCurrentIndex(1); });

    connect(test, &QPushButton::clicked, this, [this] { guarded([this] { testConnection(); }); });
    connect(fetch, &QPushButton::clicked, this, [this] { guarded([this] { loadOutlets(); }); });
    connect(pick, &QToolButton::clicked, this, [this] { guarded([this] { pickStoreRoom(); }); });
    connect(apply, &QPushButton::clicked, this, [this] { guarded([this] { mapCurrentOutlet(EdStoreRoom->text()); }); });
    connect(EdStoreRoom, &QLineEdit::returnPressed, this, [this] { guarded([this] { mapCurrentOutlet(EdStoreRoom->text()); }); });
    connect(ok, &QPushButton::clicked, this, [this] { closeForm(); });
    connect(CbDriver, &QComboBox::currentIndexChanged, this, [this] { driverChanged(); });
    connect(PageControl, &QTabWidget::currentChanged, this, [this](int index) {
        // Every switch to the outlet page reloads the outlets.
        if (index == 1) guarded([this] { loadOutlets(); });
    });
    connect(AdsOutlets, &DataSet::currentRowChanged, this, [this] {
        // Moving through the outlets shows the store-room each one is mapped to.
        EdStoreRoom->setText(AdsOutlets->text(QStringLiteral("linkdeptid")));
    });
    // Saved settings are loaded last, after every widget and connection exists.
    guarded([this] { loadSettings(); });
}

TFmRsSet::~TFmRsSet() = default;

void TFmRsSet::loadSettings()
{
    const auto c = loadPosConnection(db());
    // Without saved settings the defaults built above stay.
    if (!c) return;
    // An unknown driver name falls back to the first entry rather than leaving no selection.
    CbDriver->setCurrentIndex(qMax(0, CbDriver->findData(c->driverName())));
    RgMode->button(c->integratedLogin ? 0 : 1)->setChecked(true);
    EdServer->setText(c->server);
    EdDbName->setText(c->database);
    EdUser->setText(c->user);
    EdPassword->setText(c->password);
    // Called directly because setCurrentIndex signals only when the index actually changes.
    driverChanged();
}

void TFmRsSet::driverChanged()
{
    // SQLite needs only the database name, used as a file path, so server, login and
    // authentication mode are disabled.
    const bool sqlite = CbDriver->currentData().toString() == QLatin1String("QSQLITE");
    EdServer->setEnabled(!sqlite);
    EdUser->setEnabled(!sqlite);
    EdPassword->setEnabled(!sqlite);
    RgMode->button(0)->setEnabled(!sqlite);
    RgMode->button(1)->setEnabled(!sqlite);
}

OutsideConnection TFmRsSet::typedConnection() const
{
    OutsideConnection c;
    c.driver = CbDriver->currentData().toString();
    c.server = EdServer->text().trimmed();
    c.database = EdDbName->text().trimmed();
    c.user = EdUser->text().trimmed();
    // The password is kept as typed, without trimming.
    c.password = EdPassword->text();
    c.integratedLogin = RgMode->checkedId() == 0;
    return c;
}

bool TFmRsSet::testConnection(bool quiet)
{
    const OutsideConnection c = typedConnection();
    // A non-empty text from missingValue names what is lacking; nothing is opened then.
    const QString missing = c.missingValue();
    if (!missing.isEmpty()) {
        MsgErrBox(missing);
        return false;
    }
    // The previous test connection is dropped first, so a failed attempt leaves test_ empty and
    // loadOutlets will try again.
    test_.reset();
    try {
        ScopedWait wait(QStringLiteral("正在连接数据库,请稍候..."));
        test_ = OutsideDatabase::open(c);
    } catch (const StoreroomError &e) {
        MsgErrBox(QStringLiteral("请设置好正确的连接参数.\r\n") + e.message());
        return false;
    }
    try {
        // Settings are saved only after the connection opened and PosLink's columns were ensured
        // on it.
        PosLink::ensureColumns(*test_);
        savePosConnection(db(), c);
    } catch (const StoreroomError &e) {
        MsgErrBox(QStringLiteral("请设置好正确的连接参数.\r\n") + e.message());
        return false;
    }
    // The shared connection follows the settings just saved.
    PosLink::closeShared();
    writeLog(QStringLiteral("模块名：[%1]连接测试: %2").arg(windowTitle(), c.describe()), 3);
    // quiet only suppresses the success box; errors are always shown.
    if (!quiet) MsginfoBox(QStringLiteral("恭喜,连接成功!"));
    return true;
}

bool TFmRsSet::loadOutlets()
{
    // An existing test connection is reused; otherwise a quiet test runs and its failure ends the
    // load.
    if (!test_ && !testConnection(true)) return false;
    try {
        AdsOutlets->openRows(PosLink::outlets(*test_));
    } catch (const StoreroomError &e) {
        MsgErrBox(QStringLiteral("错误,请设置正确的连接参数.\r\n") + e.message());
        return false;
    }
    const QStringList captions{QStringLiteral("编码"), QStringLiteral("名称"), QStringLiteral("仓库编码"), QStringLiteral("仓库名称")};
    const QStringList fields{QStringLiteral("deptid"), QStringLiteral("deptname"), QStringLiteral("linkdeptid"), QStringLiteral("linkdeptname")};
    for (int i = 0; i < fields.size(); ++i) dbgOutlets->setColumnCaption(fields[i], captions[i]);
    // The first outlet becomes current and its mapped store-room fills the edit.
    AdsOutlets->first();
    EdStoreRoom->setText(AdsOutlets->text(QStringLiteral("linkdeptid")));
    return true;
}

bool TFmRsSet::mapCurrentOutlet(const QString &storeRoom)
{
    // Mapping needs an open test connection and a current outlet; otherwise nothing happens and
    // false is returned.
    if (!test_ || AdsOutlets->isEmpty()) return false;
    const QString outlet = AdsOutlets->text(QStringLiteral("deptid"));
    try {
        // Only a Refusal is reported here; other errors go to the caller.
        PosLink::mapOutlet(db(), *test_, outlet, storeRoom);
    } catch (const Refusal &e) {
        MsgErrBox(e.message());
        return false;
    }
    writeLog(QStringLiteral("模块名：[%1]消费点[%2]对应仓库: %3").arg(windowTitle(), outlet, storeRoom.trimmed()), 3);
    // The outlets are read again to show the new store-room, and the previous row number is
    // restored so the same outlet stays selected.
    const int row = AdsOutlets->currentRow();
    AdsOutlets->openRows(PosLink::outlets(*test_));
    AdsOutlets->moveTo(row);
    return true;
}

void TFmRsSet::pickStoreRoom()
{
    QString code = EdStoreRoom->text().trimmed(), name;
    // Cancelling the store-room picker, or having no function service, leaves the mapping
    // unchanged.
    if (!function() || !function()->SelectDepartInfo(code, name)) return;
    EdStoreRoom->setText(code);
    // A picked store-room is mapped to the current outlet at once, without pressing "设置对应仓库".
    mapCurrentOutlet(code);
}

} // namespace storeroom
