/*
 * Picks the help page for a module window and shows it in a single help window. pageFor reads the
 * form's menu heading (ParentId) from ModuleList. pageForModule then chooses a page, first by
 * class name and then by heading, and folder locates data/help. showPage keeps the one window in a
 * QPointer and recreates it whenever the active modal widget changes, so it stays usable beside
 * that modal dialog. HelpKeyFilter catches a plain F1 and sends it to the nearest module window's
 * help command, or shows the index.
 */
#include "HelpWindow.h"

#include "AppHome.h"
#include "BaseForm.h"
#include "Database.h"
#include "Errors.h"
#include "IMainForm.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace storeroom {

QString HelpPages::pageForModule(int headingId, const QString &className)
{
    // The stock table and the repair window belong with month closing, not with the bills.
    static const QStringList closing{QStringLiteral("TFmMonthFoot"), QStringLiteral("TFmGoodsStock"),
                                     QStringLiteral("TFmRepairDb")};
    // Compared without letter case and checked before the heading. So TFmGoodsStock gets
    // month-closing.html even when its heading is 200, which would otherwise give bills.html.
    for (const QString &c : closing)
        if (className.compare(c, Qt::CaseInsensitive) == 0) return QStringLiteral("month-closing.html");
    switch (headingId) {
    case 100: // 基础资料
    case 600: // 餐饮接口: menus and recipes
        return QStringLiteral("masterdata.html");
    case 200: // 仓库管理
    case 300: // 采购管理
        return QStringLiteral("bills.html");
    case 400: // 查询统计
    case 500: // 统计分析
        return QStringLiteral("queries.html");
    case 700: // 系统管理
    case 800: // 系统
        return QStringLiteral("admin.html");
    default:
        // Covers heading 0 too, which pageFor uses when no module-list row was found.
        return QString::fromLatin1(index);
    }
}

QString HelpPages::pageFor(TBaseFm *form)
{
    // Stays 0 when there is no connection, no matching row, or the query throws.
    int heading = 0;
    IMainForm *main = form->mainService();
    if (main && main->GetADOConnection()) {
        try {
            // With duplicate class names, the row with the lowest ModuleId decides.
            const auto row = main->GetADOConnection()->selectOne(
                QStringLiteral("select ParentId from ModuleList where lower(ModuleName) = lower(?) order by ModuleId limit 1"),
                {form->GetClassNameEx()});
            if (row) heading = int(row->integer(QStringLiteral("ParentId")));
        } catch (const StoreroomError &) {
            // Without the module list the class decides alone (else the index).
        }
    }
    return pageForModule(heading, form->GetClassNameEx());
}

QString HelpPages::folder()
{
    const QString data = AppHome::dataDir();
    // An unknown data directory or a missing help subfolder gives an empty result. load() then
    // shows its not-found page.
    if (data.isEmpty()) return {};
    const QString help = data + QStringLiteral("/help");
    return QFileInfo(help).isDir() ? help : QString();
}

namespace {
QPointer<HelpWindow> &instance()
{
    // QPointer clears itself when the window is deleted on close, so current() and showPage never
    // see a dangling window.
    static QPointer<HelpWindow> window;
    return window;
}
} // namespace

// Qt::Window gives the dialog its own top-level frame even though it has a parent.
HelpWindow::HelpWindow(QWidget *parent) : QDialog(parent, Qt::Window), browser_(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("HelpWindow"));
    // Closing deletes the window; showPage relies on this when it swaps owners.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("帮助"));
    browser_->setObjectName(QStringLiteral("HelpText"));
    // Links are not handed to the system browser, so QTextBrowser follows them inside the window.
    browser_->setOpenExternalLinks(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(browser_);
    // The title follows each loaded page's document title, falling back to the plain 帮助 when a
    // page has none.
    connect(browser_, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = browser_->documentTitle();
        setWindowTitle(title.isEmpty() ? QStringLiteral("帮助") : title + QStringLiteral(" - 帮助"));
    });
    resize(640, 600);
}

HelpWindow *HelpWindow::current()
{
    return instance();
}

HelpWindow *HelpWindow::showPage(const QString &page)
{
    QWidget *owner = QApplication::activeModalWidget();
    HelpWindow *window = instance();
    // The window must belong to the current modal dialog, if any. Example: opened from the main
    // window (owner null), then F1 inside a modal dialog. The parents differ, so the old window is
    // closed and a new one is created under the dialog.
    if (window && window->parentWidget() != owner) {
        window->close(); // deletes it
        window = nullptr;
    }
    if (!window) {
        window = new HelpWindow(owner);
        instance() = window;
    }
    window->load(page);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

void HelpWindow::load(const QString &page)
{
    const QString folder = HelpPages::folder();
    const QString file = folder.isEmpty() ? QString() : QDir(folder).filePath(page);
    // A missing folder or file shows an inline message naming the page, and the folder when known,
    // both HTML-escaped.
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        browser_->setHtml(QStringLiteral("<h3>找不到帮助文件</h3><p>帮助页 %1 不在程序的资源目录中%2。请重新安装本程序。</p>")
                              .arg(page.toHtmlEscaped(),
                                   folder.isEmpty() ? QString() : QStringLiteral("（%1）").arg(folder.toHtmlEscaped())));
        setWindowTitle(QStringLiteral("帮助"));
        return;
    }
    // The search path lets relative links and images in the pages resolve against the help folder.
    browser_->setSearchPaths({folder});
    browser_->setSource(QUrl::fromLocalFile(file));
}

bool HelpKeyFilter::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Only shortcut overrides and key presses are examined; every other event passes through.
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // F1 with any modifier, or sent to a non-widget object, passes through untouched.
    if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier || !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    if (type == QEvent::ShortcutOverride) {
        // Claims the key, so it arrives as a key press below instead of firing a shortcut.
        event->accept();
        return true;
    }
    // Walks up the parent chain from the widget that got the key to the nearest module window.
    for (QObject *o = watched; o; o = o->parent())
        if (auto *form = qobject_cast<TBaseFm *>(o)) {
            // An enabled help command of the window takes precedence. Otherwise the page comes
            // from the module list.
            if (form->actActHelp && form->actActHelp->isEnabled()) form->actActHelp->trigger();
            else HelpWindow::showPage(HelpPages::pageFor(form));
            return true;
        }
    // With no module window in the chain the index opens. F1 is consumed in every case.
    HelpWindow::showPage(QString::fromLatin1(HelpPages::index));
    return true;
}

} // namespace storeroom
