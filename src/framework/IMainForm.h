#pragma once

#include "CommonDialogs.h"
#include "FormRegistry.h"
#include "ICommon.h"
#include "LogonInfo.h"
#include "Theme.h"

#include <QString>
#include <QVariant>

class QObject;
class QWidget;

namespace storeroom {

class Database;
// The common function service and its pinyin face live in src/common; the
// main window hands them out once the service object is registered.
class ICommonFunction;
class IHzSpell;

// What module forms may use of the main window: the connection, the logon,
// the services, the launcher, the wait message, the theme and the operation log.
class IMainForm : public virtual ICommon {
public:
    // The second connection (point-of-sale link); null until that link sets it up.
    virtual Database *GetAdoConnectionEx() = 0;
    // The main connection of the logged-in account set.
    virtual Database *GetADOConnection() = 0;
    virtual PLogonInfo GetLogonInfo() = 0;
    virtual TEditModes GetEditModes() const = 0;
    virtual TArrayModes GetEditModesList() const = 0;
    virtual IHzSpell *GetHzSpell() = 0;
    virtual ICommonFunction *GetFunction() = 0;
    // The shared scratch connection; our facade keeps no open cursor, so it is the main one.
    virtual Database *GetQry() = 0;
    // The object module forms post WM_CHILDDESTROY / WM_CHILDACTIVATE to.
    virtual QObject *GetHandle() = 0;
    virtual void SetEditModes(TEditModes value) = 0;
    virtual void SetEditModesList(const TArrayModes &value) = 0;
    // Finds an open module window by class name (any letter case), selects its tab.
    virtual bool ExistsForm(const QString &formClass, QWidget *&form) = 0;
    virtual int GetCardType() const = 0;
    // Opens a module window (the launcher).
    virtual QWidget *NewPackage(const QString &packageName, const QString &moduleName, int moduleId, bool bCalch) = 0;
    // Opens the dialog of a dialog kind (module id 0); throws "对话框为空" for an unknown kind.
    virtual QWidget *NewPackage(TCommonDlgType kind, bool bCalch) = 0;
    // The registered class of a name, or null after the lookup failure box.
    virtual const FormClass *RequestCommponent(const QString &packageName, const QString &moduleName, bool bCalch) = 0;
    // The same for a dialog kind; throws "选择框为空" for an unknown kind.
    virtual const FormClass *RequestCommponent(TCommonDlgType kind, bool bCalch) = 0;
    // Class name of a dialog kind; throws "对话框为空" for an unknown kind.
    virtual QString GetFormClass(TCommonDlgType kind) = 0;
    // Opens a module by its key "package;Class" after the module-list and right checks.
    virtual void runbpl(const QString &moduleFile, bool force) = 0;
    virtual void BeginWait(const QString &message) = 0;
    virtual void EndWait() = 0;
    virtual bool SaveCtrlCaption(QWidget *form) = 0;
    virtual bool SetCtrlCaption(QWidget *form) = 0;
    virtual void ChangeTheme() = 0;
    virtual void LoadTheme(FrameController &frame) = 0;
    virtual PTheme GetThemePro() = 0;
    virtual void BuildMenus() = 0;
    virtual void WriteLog(const QString &text, const QString &className, int flag) = 0;
    virtual void ShowUseCompany() = 0;
    // The error handler: shows the error and writes it to the error log.
    virtual void ApplicationEventsException(const QString &message) = 0;
};

// The application's main window as module forms see it (null before it exists).
IMainForm *mainForm();
void setMainForm(IMainForm *form);

// Shows the wait message for the lifetime of the object, also when an error leaves the scope.
class ScopedWait {
public:
    explicit ScopedWait(const QString &message);
    ~ScopedWait();
    ScopedWait(const ScopedWait &) = delete;
    ScopedWait &operator=(const ScopedWait &) = delete;
    void update(const QString &message);
    void end();

private:
    bool open_ = true;
};

} // namespace storeroom
