// The desktop client: checks for the account-set file, then runs the main window.
#include "AccountFile.h"
#include "AppHome.h"
#include "Errors.h"
#include "Interaction.h"
#include "MainWindow.h"
#include "MessageBoxes.h"
#include "StoreroomApplication.h"
#include "UserLogonDialog.h"
#include "WidgetInteraction.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QTimer>

using namespace storeroom;

namespace {

// Starts the account-set creation tool beside this program, without waiting for it.
void startAccountTool()
{
    const QString tool = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("storeroom-account"));
    if (!QFileInfo(tool).isExecutable()) return;
    QProcess::startDetached(tool, {QStringLiteral("--home"), AppHome::path()}, AppHome::path());
}

// Screenshots only (scripts/screenshot): STOREROOM_SCREENSHOT_DIR names the
// folder for the PNGs; STOREROOM_AUTOLOGIN=user:password types the login into
// the dialog and presses OK, so the normal password check still decides.
void installScreenshotHook(TfmMain &main)
{
    const QString dir = qEnvironmentVariable("STOREROOM_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    const QString login = qEnvironmentVariable("STOREROOM_AUTOLOGIN");
    TfmUserLogon::setShownHook([dir, login](TfmUserLogon *dialog) {
        dialog->grab().save(dir + QStringLiteral("/login.png"));
        const qsizetype colon = login.indexOf(u':');
        dialog->userEdit()->setText(colon < 0 ? login : login.left(colon));
        dialog->passwordEdit()->setText(colon < 0 ? QString() : login.mid(colon + 1));
        TfmUserLogon::setShownHook({});
        dialog->confirm();
    });
    QTimer *timer = new QTimer(&main);
    QObject::connect(timer, &QTimer::timeout, &main, [&main, dir, timer] {
        if (!main.isVisible() || main.logonText().isEmpty() || main.GetLogonInfo()->UserID.isEmpty()) return;
        timer->stop();
        QTimer::singleShot(1500, &main, [&main, dir] {
            main.grab().save(dir + QStringLiteral("/main.png"));
            main.endProgram();
        });
    });
    timer->start(300);
}

} // namespace

int main(int argc, char **argv)
{
    StoreroomApplication app(argc, argv);
    AppHome::applyArguments(QCoreApplication::arguments());
    IInteraction::install(std::make_shared<WidgetInteraction>());

    if (!AccountFile().exists()) startAccountTool();
    if (!AccountFile().exists()) {
        MsginfoBox(QStringLiteral("没有建立系统帐套文件[Account.sys]"));
        return 1;
    }

    QCoreApplication::setApplicationName(QStringLiteral("岚帆酒店仓库系统"));
    app.setQuitOnLastWindowClosed(false);
    TfmMain main;
    StoreroomApplication::setErrorHandler([&main](const QString &message) { main.ApplicationEventsException(message); });
    installScreenshotHook(main);
    QTimer::singleShot(0, &main, [&main] {
        try {
            if (!main.formShow()) QCoreApplication::exit(0);
        } catch (const StoreroomError &e) {
            main.ApplicationEventsException(e.message());
            if (!main.isVisible()) QCoreApplication::exit(1);
        }
    });
    const int result = app.exec();
    StoreroomApplication::setErrorHandler({});
    return result;
}
