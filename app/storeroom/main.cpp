// The desktop client: checks for the account-set file, then runs the main window.
#include "AccountFile.h"
#include "AdminForms.h"
#include "AppHome.h"
#include "CateringForms.h"
#include "Errors.h"
#include "Interaction.h"
#include "FirstRun.h"
#include "FocusProbe.h"
#include "FormRegistry.h"
#include "HelpWindow.h"
#include "ICommonFunction.h"
#include "MainWindow.h"
#include "FrameworkForms.h"
#include "MasterDataForms.h"
#include "MenuForms.h"
#include "StockForms.h"
#include "QueryForms.h"
#include "QueryLogForm.h"
#include "ReportForms.h"
#include "MessageBoxes.h"
#include "StoreroomApplication.h"
#include "UserLogonDialog.h"
#include "WidgetInteraction.h"

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QGuiApplication>
#include <QIcon>
#include <QMenuBar>
#include <QScreen>
#include <QFileInfo>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

using namespace storeroom;

namespace {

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
        // STOREROOM_SCREENSHOT_MODULE opens a module (by its key) before the picture.
        const QString module = qEnvironmentVariable("STOREROOM_SCREENSHOT_MODULE");
        // Opened from the event loop, so that a modal module does not hold up the shots below.
        if (!module.isEmpty()) QTimer::singleShot(0, &main, [&main, module] { main.runbpl(module, false); });
        QTimer::singleShot(1500, &main, [&main, dir] {
            // STOREROOM_SCREENSHOT_NAME names the PNG ("main" by default);
            // STOREROOM_SCREENSHOT_MENU drops that menu down for a second PNG;
            // STOREROOM_SCREENSHOT_ACTION triggers that command of the open module
            // (e.g. ActLayout, ActEdit) and saves the dialog it opens as a second PNG.
            const QString name = qEnvironmentVariable("STOREROOM_SCREENSHOT_NAME", QStringLiteral("main"));
            main.grab().save(dir + u'/' + name + QStringLiteral(".png"));
            // STOREROOM_SCREENSHOT_STANDARD=file|print|colour opens Qt's own dialog (to see it in
            // Chinese) and saves the whole screen, window manager frames included.
            const QString standard = qEnvironmentVariable("STOREROOM_SCREENSHOT_STANDARD");
            if (!standard.isEmpty()) {
                QDialog *dialog = nullptr;
                if (standard == QLatin1String("print")) {
                    static QPrinter printer;
                    dialog = new QPrintDialog(&printer, &main);
                } else if (standard == QLatin1String("colour")) {
                    dialog = new QColorDialog(&main);
                } else {
                    auto *files = new QFileDialog(&main, QStringLiteral("数据导出"), QDir::homePath(),
                                                  QStringLiteral("Excel 文件 (*.xlsx);;CSV 文件 (*.csv)"));
                    files->setOption(QFileDialog::DontUseNativeDialog);
                    files->setAcceptMode(QFileDialog::AcceptSave);
                    dialog = files;
                }
                dialog->open();
                QTimer::singleShot(1500, &main, [dir, name, standard] {
                    if (QScreen *screen = QGuiApplication::primaryScreen())
                        screen->grabWindow(0).save(dir + u'/' + name + u'-' + standard + QStringLiteral(".png"));
                    ::_exit(0);
                });
                return;
            }
            // STOREROOM_SCREENSHOT_HELP=1 presses F1 in the window that has the keyboard
            // (the open module, else the main window), saves the help window as
            // <name>-help.png and prints its title.
            if (qEnvironmentVariableIsSet("STOREROOM_SCREENSHOT_HELP")) {
                QWidget *target = QApplication::focusWidget();
                if (QMdiSubWindow *module = main.mdiArea()->currentSubWindow(); module && module->widget()
                    && !(target && module->isAncestorOf(target)))
                    target = module->widget()->focusWidget() ? module->widget()->focusWidget() : module->widget();
                QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
                QCoreApplication::sendEvent(target ? target : static_cast<QWidget *>(&main), &f1);
                QTimer::singleShot(800, &main, [dir, name] {
                    // The help window, or a bill's own list of keys.
                    QWidget *help = HelpWindow::current();
                    for (QWidget *w : QApplication::topLevelWidgets())
                        if (!help && w->isVisible() && w->objectName() == QLatin1String("BillHelp")) help = w;
                    if (help) help->grab().save(dir + u'/' + name + QStringLiteral("-help.png"));
                    std::printf("help: %s\n", help ? help->windowTitle().toUtf8().constData() : "-");
                    std::fflush(stdout);
                    ::_exit(help ? 0 : 1);
                });
                return;
            }
            const QString menuTitle = qEnvironmentVariable("STOREROOM_SCREENSHOT_MENU");
            QAction *menu = nullptr;
            for (QAction *a : main.menuBar()->actions())
                if (!menuTitle.isEmpty() && a->text() == menuTitle) menu = a;
            const QString action = qEnvironmentVariable("STOREROOM_SCREENSHOT_ACTION");
            // STOREROOM_SCREENSHOT_DIALOG opens a dialog kind (its number) through
            // the common function service instead, e.g. a picker, with the
            // comma-separated STOREROOM_SCREENSHOT_DIALOG_ARGS as its arguments.
            const QString dialogKind = qEnvironmentVariable("STOREROOM_SCREENSHOT_DIALOG");
            if (!action.isEmpty() || !dialogKind.isEmpty()) {
                const QString suffix = qEnvironmentVariable("STOREROOM_SCREENSHOT_SUFFIX", QStringLiteral("dialog"));
                QTimer::singleShot(1200, &main, [&main, dir, name, suffix] {
                    // A command that opens no dialog (e.g. a trial closing) shows its result in the window.
                    QWidget *shown = QApplication::activeModalWidget();
                    (shown ? shown : static_cast<QWidget *>(&main))->grab().save(dir + u'/' + name + u'-' + suffix + QStringLiteral(".png"));
                    // The dialog may ask about unsaved edits when closed; a
                    // screenshot run has nothing to keep, so it ends at once.
                    ::_exit(0);
                });
                if (!dialogKind.isEmpty()) {
                    QVariantList args;
                    for (const QString &arg : qEnvironmentVariable("STOREROOM_SCREENSHOT_DIALOG_ARGS").split(u',', Qt::SkipEmptyParts))
                        args << arg;
                    if (ICommonFunction *f = main.GetFunction())
                        f->OpenDialog(static_cast<TCommonDlgType>(dialogKind.toInt()), args);
                    return;
                }
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (auto *command = w->findChild<QAction *>(action); command && command->isEnabled()) {
                        command->trigger();
                        break;
                    }
                return;
            }
            if (!menu) {
                main.endProgram();
                return;
            }
            main.menuBar()->setActiveAction(menu);
            QTimer::singleShot(800, &main, [&main, dir, name] {
                if (QScreen *screen = QGuiApplication::primaryScreen())
                    screen->grabWindow(0).save(dir + u'/' + name + QStringLiteral("-menu.png"));
                if (QWidget *popup = QApplication::activePopupWidget()) popup->close();
                main.endProgram();
            });
        });
    });
    timer->start(300);
}

// Screenshots only: with STOREROOM_SCREENSHOT_DIR set, the first-run offer is
// saved as first-run.png and the program ends.
QTimer *installFirstRunScreenshotHook()
{
    const QString dir = qEnvironmentVariable("STOREROOM_SCREENSHOT_DIR");
    if (dir.isEmpty()) return nullptr;
    auto *timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, qApp, [dir] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<FirstRunDialog *>(w) && w->isVisible()) {
                QDir().mkpath(dir);
                w->grab().save(dir + QStringLiteral("/first-run.png"));
                ::_exit(0);
            }
    });
    timer->start(500);
    return timer;
}

} // namespace

int main(int argc, char **argv)
{
    StoreroomApplication app(argc, argv);
    AppHome::applyArguments(QCoreApplication::arguments());
    IInteraction::install(std::make_shared<WidgetInteraction>());
    StoreroomApplication::installChineseTranslations();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/storeroom.svg")));

    // Without an account set the user is offered the demo set or a new one
    // (the account-set tool beside this program) instead of an empty login.
    QTimer *firstRunShot = installFirstRunScreenshotHook();
    const QString accountTool = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("storeroom-account"));
    if (!ensureAccountSet(accountTool)) return 0;
    delete firstRunShot;

    // Every module and dialog class, one call per subsystem.
    registerFrameworkForms(FormRegistry::instance());
    registerMasterDataForms(FormRegistry::instance());
    registerStockForms(FormRegistry::instance());
    registerQueryLogForms(FormRegistry::instance());
    registerQueryForms(FormRegistry::instance());
    registerReportForms(FormRegistry::instance());
    registerAdminForms(FormRegistry::instance());
    registerCateringForms(FormRegistry::instance());
    registerMenuForms(FormRegistry::instance());

    QCoreApplication::setApplicationName(QStringLiteral("岚帆酒店仓库系统"));
    app.setQuitOnLastWindowClosed(false);
    TfmMain main;
    StoreroomApplication::setErrorHandler([&main](const QString &message) { main.ApplicationEventsException(message); });
    installScreenshotHook(main);
    installFocusProbe(qEnvironmentVariable("STOREROOM_FOCUS_PROBE"));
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
