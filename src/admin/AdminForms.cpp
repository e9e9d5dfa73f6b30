/*
 * Registers the admin forms with the FormRegistry, each as an MDI child or a modal form, and the
 * utility dialogs with the DialogRegistry. Each dialog is a function that takes a QVariantList of
 * arguments and returns a QVariant. Most dialogs are built for one call and deleted by a
 * unique_ptr when the lambda returns. The password dialog is instead kept for the rest of the run.
 */
#include "AdminForms.h"

#include "AccountForms.h"
#include "CommonDialogs.h"
#include "FormRegistry.h"
#include "ModuleForms.h"
#include "OperatorForms.h"
#include "SettingsForms.h"
#include "ThemeForms.h"
#include "UpdateForm.h"
#include "UtilityForms.h"

#include <QPointer>
#include <memory>

namespace storeroom {

namespace {

using DialogRun = std::function<QVariant(QVariantList &)>;

void registerUtilityDialogs(DialogRegistry &dialogs)
{
    dialogs.add(DtlLockForm, DialogRun([](QVariantList &) {
        auto lock = std::make_unique<TFmLock>();
        lock->LockFrm();
        return QVariant(true);
    }));
    // Argument "first": the first login of a new account set's administrator.
    dialogs.add(DtlChangePasswd, DialogRun([](QVariantList &args) {
        // An empty list, or any first argument other than exactly "first", gives the ordinary
        // password change, because args.value(0) is then an empty or different string.
        auto dialog = std::make_unique<TFmChangePasswd>(args.value(0).toString() == QLatin1String("first"));
        return QVariant(dialog->ChangePasswd());
    }));
    // One password dialog for the rest of the run.
    dialogs.add(DtlEntryPasswd, DialogRun([](QVariantList &) {
        // The QPointer becomes null if the dialog is destroyed, and the next call then builds a
        // new one. The dialog has no parent and is never deleted here.
        static QPointer<TFmEntryPass> entry;
        if (!entry) entry = new TFmEntryPass;
        return QVariant(entry->EntryPasswd());
    }));
    dialogs.add(DtlAccountList, DialogRun([](QVariantList &) {
        // AccountList turns off delete-on-close, so the unique_ptr is the only thing that deletes
        // the manager.
        auto manager = std::make_unique<TFmAccountMgr>();
        manager->AccountList();
        return QVariant(true);
    }));
    dialogs.add(DtlShowAbout, DialogRun([](QVariantList &) {
        auto about = std::make_unique<TFmAbout>();
        return QVariant(about->ShowAbout());
    }));
}

} // namespace

void registerAdminForms(FormRegistry &registry)
{
    registry.add<TFmOperatorEd>(FormKind::MdiChild);
    registry.add<TFmPopeDom>(FormKind::Modal);
    registry.add<TfmAddOperator>(FormKind::Modal);
    registry.add<TFmCopyPriv>(FormKind::Modal);
    registry.add<TFmFlowChar>(FormKind::MdiChild);
    registry.add<TFmSetting>(FormKind::Modal);
    registry.add<TFmUpdate>(FormKind::Modal);
    registry.add<TFmSetBillType>(FormKind::MdiChild);
    registry.add<TFmBillTypeEd>(FormKind::Modal);
    registry.add<TFmModuleEdit>(FormKind::MdiChild);
    registry.add<TFmModuleEd>(FormKind::Modal);
    // TFmThemeMgr is registered under an explicit name with its own factory, unlike the typed add
    // calls above.
    registry.add(QStringLiteral("TFmThemeMgr"), FormKind::MdiChild, [] { return static_cast<QWidget *>(new TFmThemeMgr); });
    registerUtilityDialogs(DialogRegistry::instance());
}

} // namespace storeroom
