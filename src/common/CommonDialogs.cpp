/*
 * Maps each dialog kind to a package label and class name, and keeps a process-wide registry of
 * dialog factories keyed by the kind's integer value. The screens register a factory for each kind
 * they provide. open() looks up the kind's name first, then builds a new dialog from the factory,
 * runs it once with the caller's argument list and destroys it on return. A plain function can be
 * registered through a small adapter that wraps it as a dialog. A kind with no factory only shows
 * an error box, and the caller gets an invalid QVariant back.
 */
#include "CommonDialogs.h"

#include "Errors.h"
#include "MessageBoxes.h"

namespace storeroom {

// Every enumerator has a case, so the throw after the switch is reached only by a value cast from
// an int outside the enumeration.
DialogClass dialogClassOf(TCommonDlgType kind)
{
    switch (kind) {
    case DtlReportPrint: return {QStringLiteral("HReport.bpl"), QStringLiteral("TFmReportDesign")};
    case DtlExportData: return {QStringLiteral("ExportMgr.bpl"), QStringLiteral("TfmExport")};
    case DtlSetLayout: return {QStringLiteral("LayoutMgr.bpl"), QStringLiteral("TfmSetLayout")};
    case DtlGetEmp: return {QStringLiteral("Baseinfo.bpl"), QStringLiteral("TFmEmployees")};
    case DtlGetProv: return {QStringLiteral("Baseinfo.bpl"), QStringLiteral("TFmProvider")};
    case DtlGetGoods: return {QStringLiteral("PublickMgr.bpl"), QStringLiteral("TFmSelectGoodsinfo")};
    case DtlGetArea: return {QStringLiteral("PublickMgr.bpl"), QStringLiteral("TFmSelectAreaInfo")};
    case DtlGetDepart: return {QStringLiteral("PublickMgr.bpl"), QStringLiteral("TFmSelectDepartInfo")};
    case DtlShowAbout: return {QStringLiteral("UtilityMgr.bpl"), QStringLiteral("TFmAbout")};
    case DtlLockForm: return {QStringLiteral("UtilityMgr.bpl"), QStringLiteral("TFmLock")};
    case DtlChangePasswd: return {QStringLiteral("UtilityMgr.bpl"), QStringLiteral("TFmChangePasswd")};
    case DtlAccountList: return {QStringLiteral("UtilityMgr.bpl"), QStringLiteral("TFmAccountMgr")};
    case DtlLogon: return {QStringLiteral("UtilityMgr.bpl"), QStringLiteral("TfmUserLogon")};
    case DtlGetPicture: return {QStringLiteral("PublickMgr.bpl"), QStringLiteral("TFmSelectPicture")};
    case DtlGetDate: return {QStringLiteral("PublickMgr.bpl"), QStringLiteral("TFmSelectDate")};
    case DtlGetMainKindsInfo: return {QStringLiteral("PublickMgr.bpl"), QStringLiteral("TFmSelectMainkindsInfo")};
    case DtlEntryPasswd: return {QStringLiteral("UtilityMgr.bpl"), QStringLiteral("TFmEntryPass")};
    case DtlSelectPlanList: return {QStringLiteral("PublickMgr.bpl"), QStringLiteral("TFmSelectPlanList")};
    case DtlGetHairResult: return {QStringLiteral("PublickMgr.bpl"), QStringLiteral("TFmSelectAlyResult")};
    case DtlSelectColor: return {QStringLiteral("PublickMgr.bpl"), QStringLiteral("TFmSetColor")};
    case DtlInputQueryEx: return {QStringLiteral("UtilityMgr.bpl"), QStringLiteral("TFmInputQueryEx")};
    case DtlGetBespeakItem: return {QStringLiteral("PublickMgr.bpl"), QStringLiteral("TFmSelectBespeak")};
    case DtlSelectProvBill: return {QStringLiteral("PublickMgr.bpl"), QStringLiteral("TFmSelectProvBill")};
    case DtlGetMenuType: return {QStringLiteral("Baseinfo.bpl"), QStringLiteral("TFmMenuType")};
    case DtlQumKinds: return {QStringLiteral("PublickMgr.bpl"), QStringLiteral("TFmQumKinds")};
    case DTlQryGoodsinout: return {QStringLiteral("PublickMgr.bpl"), QStringLiteral("TFmQryGoodsinoutEx")};
    case DtlGetRsParam: return {QStringLiteral("PublickMgr.bpl"), QStringLiteral("TFmSelectRsTpMx")};
    // Dialogs of other editions: their classes are not part of this program.
    case DtlStockinit: return {QStringLiteral("PublickMgr.bpl"), QStringLiteral("TFmStockinit")};
    case DtlCustomer: return {QStringLiteral("PublickMgr.bpl"), QStringLiteral("TFmCustomer")};
    }
    // Reached by falling out of the switch, so this function never returns an empty DialogClass.
    throw StoreroomError(QStringLiteral("对话框为空"));
}

namespace {
// Adapts a callable to ICommonDialog; each instance holds its own copy of the function.
class FunctionDialog : public ICommonDialog {
public:
    explicit FunctionDialog(std::function<QVariant(QVariantList &)> run) : run_(std::move(run)) {}
    QVariant run(QVariantList &args) override { return run_(args); }

private:
    std::function<QVariant(QVariantList &)> run_;
};
} // namespace

// A function-local static is built on the first call, and that first initialization is
// thread-safe; every later caller gets the same registry.
DialogRegistry &DialogRegistry::instance()
{
    static DialogRegistry registry;
    return registry;
}

void DialogRegistry::add(TCommonDlgType kind, DialogFactory factory)
{
    // QHash::insert replaces any factory already stored for the kind, so the last registration
    // wins.
    factories_.insert(int(kind), std::move(factory));
}

void DialogRegistry::add(TCommonDlgType kind, std::function<QVariant(QVariantList &)> run)
{
    // The lambda captures run by value, and each factory call builds a new FunctionDialog holding
    // a further copy of it.
    add(kind, DialogFactory([run] { return std::unique_ptr<ICommonDialog>(new FunctionDialog(run)); }));
}

void DialogRegistry::remove(TCommonDlgType kind)
{
    // Removing a kind that was never registered does nothing.
    factories_.remove(int(kind));
}

bool DialogRegistry::has(TCommonDlgType kind) const
{
    return factories_.contains(int(kind));
}

QVariant DialogRegistry::open(TCommonDlgType kind, QVariantList &args, bool *found) const
{
    // The name is looked up before the factory, so a kind outside the enumeration throws here even
    // when a factory is registered under its integer.
    const DialogClass cls = dialogClassOf(kind);
    const auto it = factories_.constFind(int(kind));
    // A factory that returns nullptr is treated the same as a kind with no factory.
    std::unique_ptr<ICommonDialog> dialog = it == factories_.cend() ? nullptr : (*it)();
    // The found pointer is optional; it is written only when the caller passes one.
    if (found) *found = dialog != nullptr;
    if (!dialog) {
        // The class name appears twice, and the \r splits the text into a load line and a
        // not-found line.
        Msgbox(QStringLiteral("Load ") + cls.className + QStringLiteral(" Error,Please Check!\r") + QStringLiteral("Class ")
                   + cls.className + QStringLiteral(" not found"),
               QStringLiteral("System info"), MsgButtons::Ok, MsgIcon::Error);
        return {};
    }
    // The unique_ptr destroys the dialog as soon as run returns, so no dialog state lasts from one
    // call to the next.
    return dialog->run(args);
}

} // namespace storeroom
