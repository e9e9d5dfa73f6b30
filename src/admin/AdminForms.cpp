#include "AdminForms.h"

#include "CommonDialogs.h"
#include "FormRegistry.h"
#include "OperatorForms.h"
#include "SettingsForms.h"
#include "UtilityForms.h"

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
        auto dialog = std::make_unique<TFmChangePasswd>(args.value(0).toString() == QLatin1String("first"));
        return QVariant(dialog->ChangePasswd());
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
    registry.add<TFmSetBillType>(FormKind::MdiChild);
    registry.add<TFmBillTypeEd>(FormKind::Modal);
    registerUtilityDialogs(DialogRegistry::instance());
}

} // namespace storeroom
