#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

namespace storeroom {

// The dialog kinds that the common function service opens. Kinds after
// DtlGetRsParam belong to other editions of the product line and have no
// dialog in this program.
enum TCommonDlgType {
    DtlReportPrint,
    DtlExportData,
    DtlSetLayout,
    DtlGetEmp,
    DtlGetProv,
    DtlGetGoods,
    DtlGetArea,
    DtlGetDepart,
    DtlShowAbout,
    DtlLockForm,
    DtlChangePasswd,
    DtlAccountList,
    DtlLogon,
    DtlGetPicture,
    DtlGetDate,
    DtlGetMainKindsInfo,
    DtlEntryPasswd,
    DtlSelectPlanList,
    DtlGetHairResult,
    DtlSelectColor,
    DtlInputQueryEx,
    DtlGetBespeakItem,
    DtlSelectProvBill,
    DtlGetMenuType,
    DtlQumKinds,
    DTlQryGoodsinout,
    DtlGetRsParam,
    DtlStockinit,
    DtlCustomer,
};

// Package label and class name of a kind ("LayoutMgr.bpl", "TfmSetLayout").
struct DialogClass {
    QString package;
    QString className;
};
// Throws StoreroomError("对话框为空") for a value outside the enumeration.
DialogClass dialogClassOf(TCommonDlgType kind);

// A dialog as the service drives it: one call with the caller's arguments,
// which the dialog may write back (pickers return the chosen code and name
// in them), and the result of its operation.
class ICommonDialog {
public:
    virtual ~ICommonDialog() = default;
    virtual QVariant run(QVariantList &args) = 0;
};

using DialogFactory = std::function<std::unique_ptr<ICommonDialog>()>;

// Screens register a factory per dialog kind from main (registerXxxForms);
// the service creates the dialog through it for each call.
class DialogRegistry {
public:
    static DialogRegistry &instance();

    void add(TCommonDlgType kind, DialogFactory factory);
    // Convenience for dialogs that are a single function.
    void add(TCommonDlgType kind, std::function<QVariant(QVariantList &)> run);
    void remove(TCommonDlgType kind);
    bool has(TCommonDlgType kind) const;

    // Creates and runs the dialog of a kind. An unregistered kind shows the
    // lookup failure box ("Load <class> Error,Please Check!") and returns an
    // invalid QVariant with *found = false.
    QVariant open(TCommonDlgType kind, QVariantList &args, bool *found = nullptr) const;

private:
    QHash<int, DialogFactory> factories_;
};

} // namespace storeroom
