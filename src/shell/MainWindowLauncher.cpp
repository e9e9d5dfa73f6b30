// The launcher and the menus of the main window: the class registry look-up,
// opening module windows, the menu build from ModuleList and the operator's
// rights, the menu executor and the built-in commands.
#include "MainWindow.h"

#include "BaseForm.h"
#include "CommFunction.h"
#include "FormServices.h"
#include "Interaction.h"
#include "MainEvents.h"
#include "MessageBoxes.h"
#include "TxAction.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QTabWidget>

namespace storeroom {
namespace {

// The class name passed to WriteLog when the rights check in executeMenuAction throws.
const QString kClassName = QStringLiteral("TfmMain");

// Picks the caption column by the operator's OsKind: 1033 reads MenuEName, 1028 reads MenuTName,
// and any other value falls back to MenuCName.
QString moduleCaption(const Row &row, quint32 osKind)
{
    if (osKind == 1033) return row.text(QStringLiteral("MenuEName"));
    if (osKind == 1028) return row.text(QStringLiteral("MenuTName"));
    return row.text(QStringLiteral("MenuCName"));
}

// The menu bitmap with its transparent colour (the bottom-left pixel) masked.
QIcon iconOf(const QVariant &blob)
{
    const QByteArray bytes = blob.toByteArray();
    // A null or empty blob gives an empty icon, which buildMenuLevel later tests with isNull so it
    // can draw a lettered icon instead.
    if (blob.isNull() || bytes.isEmpty()) return {};
    QPixmap pixmap;
    if (!pixmap.loadFromData(bytes) || pixmap.isNull()) return {};
    const QImage image = pixmap.toImage();
    // The pixel at column 0 of the last row sets the transparent colour. Every pixel of exactly
    // that colour is masked out, so artwork that shares the corner's colour disappears with it.
    const QColor transparent = image.pixelColor(0, image.height() - 1);
    pixmap.setMask(pixmap.createMaskFromColor(transparent, Qt::MaskInColor));
    return QIcon(pixmap);
}

// A large list icon with the caption's first character, for entries without a bitmap.
QIcon navigationIcon(const QString &caption, int index)
{
    // Six fixed fill colours. Callers pass the page's item count, so consecutive entries cycle
    // through them; for example, index 7 takes colours[1].
    static const QColor colours[] = {QColor(0x2E, 0x7D, 0x32), QColor(0x15, 0x65, 0xC0), QColor(0xC6, 0x28, 0x28),
                                     QColor(0x6A, 0x1B, 0x9A), QColor(0xEF, 0x6C, 0x00), QColor(0x00, 0x83, 0x8F)};
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colours[index % 6]);
    p.drawRoundedRect(QRectF(2, 2, 44, 44), 9, 9);
    QFont f = QApplication::font();
    f.setPixelSize(26);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    // Only the first character of the caption is drawn, so an empty caption leaves a plain
    // coloured square.
    p.drawText(pixmap.rect(), Qt::AlignCenter, caption.left(1));
    return QIcon(pixmap);
}

// Turns the key part of a stored shortcut number into a Qt key code. Letters and digits map by
// offset: 'C' (0x43) becomes Qt::Key_A + 2, which is Qt::Key_C. Unlisted codes return 0, which
// shortcutOf treats as no shortcut.
int virtualKeyToQt(int vk)
{
    if (vk >= 'A' && vk <= 'Z') return Qt::Key_A + (vk - 'A');
    if (vk >= '0' && vk <= '9') return Qt::Key_0 + (vk - '0');
    // Codes 0x70 through 0x87 map in order to Qt::Key_F1 onward. Codes 0x60 through 0x69 map onto
    // the same digit keys as '0' to '9'.
    if (vk >= 0x70 && vk <= 0x87) return Qt::Key_F1 + (vk - 0x70);
    if (vk >= 0x60 && vk <= 0x69) return Qt::Key_0 + (vk - 0x60);
    switch (vk) {
    case 0x08: return Qt::Key_Backspace;
    case 0x09: return Qt::Key_Tab;
    case 0x0D: return Qt::Key_Return;
    case 0x1B: return Qt::Key_Escape;
    case 0x20: return Qt::Key_Space;
    case 0x21: return Qt::Key_PageUp;
    case 0x22: return Qt::Key_PageDown;
    case 0x23: return Qt::Key_End;
    case 0x24: return Qt::Key_Home;
    case 0x25: return Qt::Key_Left;
    case 0x26: return Qt::Key_Up;
    case 0x27: return Qt::Key_Right;
    case 0x28: return Qt::Key_Down;
    case 0x2D: return Qt::Key_Insert;
    case 0x2E: return Qt::Key_Delete;
    case 0x6A: return Qt::Key_Asterisk;
    case 0x6B: return Qt::Key_Plus;
    case 0x6D: return Qt::Key_Minus;
    case 0x6E: return Qt::Key_Period;
    case 0x6F: return Qt::Key_Slash;
    default: return 0;
    }
}

} // namespace

// ---- services ------------------------------------------------------------------

void TfmMain::setServices(ICommonFunction *function, IHzSpell *hzSpell)
{
    // Injected services take precedence in GetFunction and GetHzSpell. Passing null lets them fall
    // back to objects this window builds itself.
    commonFunction_ = function;
    hzSpell_ = hzSpell;
}

ICommonFunction *TfmMain::GetFunction()
{
    // An injected service is returned as is and is never rebuilt when the connection changes.
    if (commonFunction_) return commonFunction_;
    // One service object per connection: a new account set gets a new one.
    if (!ownFunction_ || ownFunctionDb_ != adoConn_.get()) {
        // ownFunctionDb_ records which connection the object was made for. Comparing it on each
        // call is what triggers the rebuild.
        ownFunction_ = std::make_unique<TCommFunction>(adoConn_.get(), logon_.get());
        ownFunctionDb_ = adoConn_.get();
    }
    return ownFunction_.get();
}

IHzSpell *TfmMain::GetHzSpell()
{
    if (hzSpell_) return hzSpell_;
    // Called only to make sure ownFunction_ is built; that same object is then handed out as the
    // spelling service.
    GetFunction();
    return ownFunction_.get();
}

// ---- class registry and launcher ---------------------------------------------

const FormClass *TfmMain::RequestCommponent(const QString &, const QString &moduleName, bool)
{
    // An empty name returns null silently. A non-empty name that FormRegistry does not know shows
    // an error box naming it and also returns null. The package name and the flag play no part in
    // the look-up.
    if (moduleName.isEmpty()) return nullptr;
    if (const FormClass *cls = FormRegistry::instance().find(moduleName)) return cls;
    Msgbox(QStringLiteral("Load ") + moduleName + QStringLiteral(" Error,Please Check!\r") + QStringLiteral("Class ")
               + moduleName + QStringLiteral(" not found"),
           QStringLiteral("System info"), MsgButtons::Ok, MsgIcon::Error);
    return nullptr;
}

const FormClass *TfmMain::RequestCommponent(TCommonDlgType kind, bool bCalch)
{
    DialogClass cls;
    // Any StoreroomError from dialogClassOf is replaced by one with a fixed message, so the caller
    // never sees the original text.
    try {
        cls = dialogClassOf(kind);
    } catch (const StoreroomError &) {
        throw StoreroomError(QStringLiteral("选择框为空"));
    }
    return RequestCommponent(cls.package, cls.className, bCalch);
}

QString TfmMain::GetFormClass(TCommonDlgType kind)
{
    // Unlike RequestCommponent, this lets an exception from dialogClassOf pass through unchanged.
    return dialogClassOf(kind).className;
}

QWidget *TfmMain::NewPackage(TCommonDlgType kind, bool bCalch)
{
    const DialogClass cls = dialogClassOf(kind);
    return NewPackage(cls.package, cls.className, 0, bCalch);
}

QWidget *TfmMain::NewPackage(const QString &packageName, const QString &moduleName, int moduleId, bool bCalch)
{
    QWidget *existing = nullptr;
    // An already open form with this module name is returned as is, so a second launch brings back
    // the first instance rather than creating another.
    if (ExistsForm(moduleName, existing)) return existing;
    const FormClass *cls = RequestCommponent(packageName, moduleName, bCalch);
    if (!cls) return nullptr;
    QWidget *form = cls->create();
    if (!form) return nullptr;
    // The module id reaches the form as a posted event, so it is handled after the constructor
    // returns, not during it.
    postMainEvent(form, WM_SETMODULEID, quintptr(moduleId));
    // The theme's BModalForm switch forces every form to be modal, and classes that are not MDI
    // children are always modal. The modal path returns null, so callers get a form pointer only
    // for MDI windows.
    if (theme_.BModalForm || !cls->isMdiChild()) return showModalForm(form, *cls, moduleId);
    addModuleWindow(form);
    return form;
}

QWidget *TfmMain::showModalForm(QWidget *form, const FormClass &cls, int moduleId)
{
    // The QPointer becomes null if the form deletes itself while modal. That is how the clean-up
    // after the run knows whether a form remains.
    QPointer<QWidget> guard(form);
    // Clearing the parent and setting Qt::Window makes the form a top-level window. It is then
    // centred on this window's geometry before it is shown.
    form->setParent(nullptr);
    form->setWindowFlag(Qt::Window);
    if (cls.isMdiChild()) form->resize(size()); // an MDI form becomes a window sized like this one
    form->hide();
    form->move(geometry().center() - form->rect().center());
    postMainEvent(form, WM_SETMODULEID, quintptr(moduleId));
    // TBaseFm forms run their own modal loop and QDialog subclasses use exec. Any other widget
    // gets a local event loop through execDialog.
    if (auto *base = qobject_cast<TBaseFm *>(form)) {
        base->showModal();
    } else if (auto *dialog = qobject_cast<QDialog *>(form)) {
        IInteraction::instance().execDialog(dialog, [dialog] { return dialog->exec(); });
    } else {
        form->setWindowModality(Qt::ApplicationModal);
        IInteraction::instance().execDialog(form, [form] {
            QEventLoop loop;
            // The loop ends only when the form is destroyed. WA_DeleteOnClose makes closing the
            // window destroy it, so closing is what returns control here.
            QObject::connect(form, &QObject::destroyed, &loop, &QEventLoop::quit);
            form->setAttribute(Qt::WA_DeleteOnClose);
            form->show();
            loop.exec(QEventLoop::DialogExec);
            return 0;
        });
    }
    // Module forms free themselves when closed.
    if (guard) {
        guard->hide();
        guard->deleteLater();
    }
    // Always null: by the time this returns, the form is already gone or scheduled for deletion.
    return nullptr;
}

void TfmMain::runbpl(const QString &moduleFile, bool force)
{
    if (moduleFile.isEmpty()) return;
    // The module id is looked up by package and module name only while the connection is open;
    // otherwise it stays 0.
    const ModuleKey key = ModuleKey::parse(moduleFile);
    const int moduleId = adoConn_ && adoConn_->isOpen()
        ? FormServices::moduleIdOf(*adoConn_, key.package, key.moduleName)
        : 0;
    // Without force, an id below 1 means the module is not in ModuleList, and the launch stops
    // with an info box. Force skips both this check and the rights check below, so a forced launch
    // may run with id 0.
    if (moduleId < 1 && !force) {
        MsginfoBox(QStringLiteral("模块列表[ModuleList]里不存在") + key.moduleName + QStringLiteral("包的") + key.package
                   + QStringLiteral("文件!,请联系开发商"));
        return;
    }
    if (!force) {
        ICommonFunction *f = GetFunction();
        // A missing service object counts as having no right.
        if (!f || !f->CheckUserPriv(moduleId, Priv::Run)) {
            MsgErrBox(QStringLiteral("[") + logon_->UserID + QStringLiteral("]没有被授权运行功能,请联系系统管理员!"));
            return;
        }
    }
    NewPackage(key.package, key.moduleName, moduleId, false);
}

// ---- menus ---------------------------------------------------------------------

QKeySequence TfmMain::shortcutOf(int number)
{
    // The low 13 bits hold the key, and bits 8192, 16384 and 32768 add Shift, Ctrl and Alt. For
    // example, 16384 + 83 ('S') gives Ctrl+S. Zero, negative numbers and keys that virtualKeyToQt
    // does not know give an empty sequence.
    if (number <= 0) return {};
    const int key = virtualKeyToQt(number & 0x1FFF);
    if (!key) return {};
    int modifiers = 0;
    if (number & 8192) modifiers |= Qt::SHIFT;
    if (number & 16384) modifiers |= Qt::CTRL;
    if (number & 32768) modifiers |= Qt::ALT;
    return QKeySequence(key | modifiers);
}

void TfmMain::clearMenus()
{
    // Each action sits on the menu bar and is also added to the window itself for its
    // application-wide shortcut, so it is removed from the window before it is deleted.
    menuBar()->clear();
    for (TxAction *a : menuActions_) {
        removeAction(a);
        delete a;
    }
    menuActions_.clear();
    // Reset before the pages are deleted, so a later build never adds items to a freed list.
    currentNav_ = nullptr;
    while (navPages_->count() > 0) {
        QWidget *page = navPages_->widget(0);
        navPages_->removeTab(0);
        delete page;
    }
}

void TfmMain::BuildMenus()
{
    clearMenus();
    // With no open connection, the menus stay empty after clearing.
    if (!adoConn_ || !adoConn_->isOpen()) return;
    // Every visible entry of this edition the operator may run, every
    // separator, and the top-level headings with such an entry below them.
    const RowSet rows = adoConn_->select(
        QStringLiteral("select * from ModuleList where (pflag = 4 and bVisable = 1 and (pflag & ?) = ? and ModuleId in "
                       "(select ModuleId from UserPriv where lower(Userid) = lower(?) and (PopeDom & 1) = 1)) "
                       "or MenuCName = '-' "
                       "union all "
                       "select * from ModuleList where ParentId = 0 and pflag = ? and ModuleId in "
                       "(select ParentId from ModuleList where bVisable = 1 and ParentId <> 0 and ModuleId in "
                       "(select ModuleId from UserPriv where lower(Userid) = lower(?) and (PopeDom & 1) = 1)) "
                       "order by ParentId, EqNo, ModuleId"),
        {4, 4, logon_->UserID, 4, logon_->UserID});
    // The union can return the same ModuleList row twice, for example a top-level entry that also
    // passes the first branch. Only the first occurrence of each ModuleId is kept, which preserves
    // the query's ParentId, EqNo, ModuleId order.
    QVector<Row> distinct;
    QSet<qlonglong> seen;
    for (const Row &r : rows)
        if (!seen.contains(r.integer(QStringLiteral("ModuleId")))) {
            seen.insert(r.integer(QStringLiteral("ModuleId")));
            distinct << r;
        }
    // Building starts from ParentId 0, and the null menu means entries go straight onto the menu
    // bar.
    buildMenuLevel(distinct, 0, nullptr, 0);
}

// Walks the rows whose ParentId equals parent, in their given order. It adds commands and
// sub-menus under menu, or under the menu bar when menu is null, and returns the number of
// commands created at this level and below. Each call scans the whole row list.
int TfmMain::buildMenuLevel(const QVector<Row> &rows, int parent, QMenu *menu, int depth)
{
    if (depth > 16) return 0; // a cycle in the data never hangs the build
    int commands = 0;
    for (const Row &row : rows) {
        if (row.integer(QStringLiteral("ParentId")) != parent) continue;
        const int moduleId = int(row.integer(QStringLiteral("ModuleId")));
        const QString caption = moduleCaption(row, logon_->OsKind);
        const bool separator = row.text(QStringLiteral("MenuCName")) == QLatin1String("-") || caption == QLatin1String("-");
        if (separator) {
            // A separator at top level has no menu to go into and is dropped.
            if (menu) menu->addSeparator();
            continue;
        }
        const QString package = row.text(QStringLiteral("ModuleBpl"));
        const QIcon icon = iconOf(row.value(QStringLiteral("Icon")));
        QListWidget *pageList = nullptr;
        // With bShowNav on, each top-level entry gets its own navigation page. currentNav_ then
        // stays on that page while the recursion below fills it, so commands at any depth land on
        // their top-level heading's page.
        if (parent == 0 && theme_.bShowNav) {
            pageList = new QListWidget;
            pageList->setViewMode(QListView::IconMode);
            pageList->setIconSize(QSize(48, 48));
            pageList->setGridSize(QSize(128, 96));
            pageList->setResizeMode(QListView::Adjust);
            pageList->setMovement(QListView::Static);
            pageList->setWordWrap(true);
            pageList->setFrameShape(QFrame::NoFrame);
            pageList->setEditTriggers(QAbstractItemView::NoEditTriggers);
            pageList->setObjectName(QStringLiteral("nav%1").arg(moduleId));
            connect(pageList, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
                // The item keeps the action as a QObject pointer in Qt::UserRole. Activating the
                // item triggers the same action the menu uses, under a busy cursor.
                auto *action = static_cast<TxAction *>(item->data(Qt::UserRole).value<QObject *>());
                if (!action) return;
                QApplication::setOverrideCursor(Qt::BusyCursor);
                guarded([action] { action->trigger(); });
                QApplication::restoreOverrideCursor();
            });
            navPages_->addTab(pageList, caption);
            currentNav_ = pageList;
        }
        if (package.size() > 1) {
            // A command.
            auto *action = new TxAction(caption, Priv::Run, this);
            action->setActionID(moduleId);
            // The module file has the form "id;package;ModuleName". executeMenuAction splits it on
            // ';' and reads the package and module from fields 1 and 2, so neither may contain a
            // semicolon.
            action->setModuleFile(QString::number(moduleId) + u';' + package + u';' + row.text(QStringLiteral("ModuleName")));
            action->setCFlag(row.text(QStringLiteral("Flag")));
            // The ShortCut text is parsed as a decimal number. Text that is not a number yields 0,
            // and so no shortcut.
            action->setShortcut(shortcutOf(row.text(QStringLiteral("ShortCut")).trimmed().toInt()));
            action->setShortcutContext(Qt::ApplicationShortcut);
            action->setIcon(icon);
            action->setEnabled(true);
            action->setData(moduleId);
            // The rights check runs again at trigger time in executeMenuAction rather than relying
            // on the build, and guarded wraps the run.
            connect(action, &QAction::triggered, this, [this, action] { guarded([this, action] { executeMenuAction(action); }); });
            addAction(action);
            menuActions_ << action;
            if (menu) menu->addAction(action);
            else menuBar()->addAction(action);
            if (theme_.bShowNav && currentNav_) {
                // Entries without a bitmap get a lettered icon whose colour follows the item's
                // position on the page.
                auto *item = new QListWidgetItem(icon.isNull() ? navigationIcon(caption, currentNav_->count()) : icon,
                                                 caption, currentNav_);
                item->setData(Qt::UserRole, QVariant::fromValue<QObject *>(action));
                item->setToolTip(caption);
            }
            ++commands;
        } else {
            // A heading (also a single-character package label): its level below it.
            auto *sub = menu ? menu->addMenu(icon, caption) : menuBar()->addMenu(icon, caption);
            sub->setObjectName(QStringLiteral("menu%1").arg(moduleId));
            sub->menuAction()->setData(moduleId);
            // The recursion runs before deciding whether to keep the heading, so its command count
            // is what decides.
            const int below = buildMenuLevel(rows, moduleId, sub, depth + 1);
            if (below == 0) {
                // Nothing the operator may run: the heading is not shown.
                if (menu) menu->removeAction(sub->menuAction());
                else menuBar()->removeAction(sub->menuAction());
                sub->deleteLater();
                if (pageList) {
                    // The page made for an empty top-level heading is removed too. currentNav_ is
                    // cleared so that later commands do not land on it.
                    navPages_->removeTab(navPages_->indexOf(pageList));
                    pageList->deleteLater();
                    currentNav_ = nullptr;
                }
            }
            // Counts from below are added up, so a heading that holds only other headings stays if
            // any of them has a command.
            commands += below;
        }
    }
    return commands;
}

void TfmMain::executeMenuAction(TxAction *action)
{
    if (!action) return;
    bool allowed = false;
    try {
        ICommonFunction *f = GetFunction();
        // Rights are checked live against the action's module id, so a right revoked after the
        // menus were built takes effect at once.
        allowed = f && f->CheckUserPriv(action->ActionID(), Priv::Run);
    } catch (const StoreroomError &e) {
        // A failing check is only logged, with flag 12, and the command does not run.
        WriteLog(e.message(), kClassName, 12);
        return;
    }
    if (!allowed) {
        MsgErrBox(QStringLiteral("你没有权限运行当前模块,请联系系统管理员!"));
        return;
    }
    const QStringList parts = action->ModuleFile().split(u';');
    // QStringList::value returns an empty string for missing fields, so a malformed module file
    // yields empty names rather than an out-of-range access.
    const QString package = parts.value(1);
    const QString module = parts.value(2);
    // Only the flag "$" marks a built-in command. Anything else opens the module as a form, after
    // writing an entry-log line.
    if (action->cFlag() != QLatin1String("$")) {
        WriteLog(QStringLiteral("进入[") + module + QStringLiteral("]模块"), module, 0);
        NewPackage(package, module, action->ActionID(), false);
        return;
    }
    // For built-in commands, the third field of the module file holds the command name, such as
    // $LOCKSYSTEM.
    runSystemCommand(module);
}

void TfmMain::runSystemCommand(const QString &command)
{
    // Names are matched regardless of case, and an unknown name does nothing. The third argument
    // to WriteLog is the action flag the log query names: 0 for entering, 1 for exiting, 3 for a
    // change.
    const QString name = command.toUpper();
    ICommonFunction *f = GetFunction();
    if (name == QLatin1String("$EXITSYSTEM")) {
        // The exit is logged only when close returns true, that is, when the close was not
        // refused.
        if (close()) WriteLog(QStringLiteral("退出系统"), command, 1);
    } else if (name == QLatin1String("$RELOGON")) {
        BtnLogonClick();
    } else if (name == QLatin1String("$CHANGEPASSWD")) {
        if (changePassword()) WriteLog(QStringLiteral("更新密码"), command, 3);
    } else if (name == QLatin1String("$LOCKSYSTEM")) {
        if (lockSystem()) WriteLog(QStringLiteral("锁定系统"), command, 0);
    } else if (name == QLatin1String("$SHOWABOUT")) {
        // Read before showAbout runs, so the entry is logged only when an about dialog is
        // registered.
        const bool shown = DialogRegistry::instance().has(DtlShowAbout);
        if (f) f->showAbout();
        if (shown) WriteLog(QStringLiteral("进入关于"), command, 0);
    } else if (name == QLatin1String("$ACCOUNTMGR")) {
        // The account list opens only after EntryPasswd returns true.
        if (f && f->EntryPasswd()) {
            f->AccountList();
            WriteLog(QStringLiteral("账套管理"), command, 0);
        }
    }
}

} // namespace storeroom
