/*
 * Registers the master-data screens with the form registry, as MDI children or modal pickers, and
 * maps each dialog kind to a function that runs a picker over a QVariantList of in-out arguments.
 * Each function builds its picker for one call through once, reads its starting values from the
 * list, and writes results back only when the pick succeeds, padding the list first so the result
 * slots exist. The goods picker accepts three argument layouts, told apart by the type of the
 * seventh entry and the list length.
 */
#include "MasterDataForms.h"

#include "CommonDialogs.h"
#include "DepartForm.h"
#include "FormRegistry.h"
#include "GoodsForm.h"
#include "MainKindsForm.h"
#include "ProviderForm.h"
#include "SelectGoodsForm.h"
#include "SelectTreeForms.h"
#include "SimpleDialogs.h"

#include <QPointer>

namespace storeroom {

namespace {

// Creates a window for one call and frees it afterwards.
template <class Form, class Run>
QVariant once(Run run)
{
    // QPointer turns null if the form deletes itself while run is working, so the cleanup below
    // never touches a freed form; deleteLater defers the delete to the event loop.
    QPointer<Form> form = new Form;
    const bool result = run(*form);
    if (form) form->deleteLater();
    // The bool is returned as a QVariant so the result fits the dialog function type.
    return result;
}

void ensureSize(QVariantList &args, int size)
{
    while (args.size() < size) args << QVariant();
}

using DialogFn = std::function<QVariant(QVariantList &)>;

QVariant pickCodeAndName(QVariantList &args, const std::function<bool(QString &, QString &)> &pick)
{
    // value() yields an empty QVariant past the end, so a caller may pass fewer than two entries.
    QString code = args.value(0).toString(), name = args.value(1).toString();
    // On cancel the arguments are left untouched.
    if (!pick(code, name)) return false;
    ensureSize(args, 2);
    args[0] = code;
    args[1] = name;
    return true;
}

QVariant goodsPicker(QVariantList &args)
{
    // Third form: the goods search hands over the codes it found.
    if (args.value(6).typeId() == QMetaType::QStringList) {
        return once<TFmSelectGoodsinfo>([&](TFmSelectGoodsinfo &f) {
            QString goods = args.value(0).toString();
            if (!f.SelectAmong(goods, args.value(6).toStringList())) return false;
            args[0] = goods;
            return true;
        });
    }
    // Ten or more entries mean the second form, with the department code at position 9; otherwise
    // it sits at position 5. Example: six entries give the department at 5 and receive goods,
    // name, unit, specs and pdc in 0 to 4.
    const bool second = args.size() >= 10;
    const QString dept = args.value(second ? 9 : 5).toString();
    return once<TFmSelectGoodsinfo>([&](TFmSelectGoodsinfo &f) {
        QString goods, name, unit, specs, pdc;
        Decimal price1, price2;
        bool pausePur = false, pauseSale = false;
        if (!f.SelectGoodsinfo(goods, name, unit, specs, pdc, price1, price2, pausePur, pauseSale, dept)) return false;
        // Padding to 6 or 10 keeps the department entry in place, since only positions 0 to 8 are
        // written.
        ensureSize(args, second ? 10 : 6);
        args[0] = goods;
        args[1] = name;
        args[2] = unit;
        args[3] = specs;
        args[4] = pdc;
        if (second) {
            // Only the longer form has room for the two prices and the two pause flags.
            args[5] = price1.toVariant();
            args[6] = price2.toVariant();
            args[7] = pausePur;
            args[8] = pauseSale;
        }
        return true;
    });
}

} // namespace

void registerMasterDataForms(FormRegistry &registry)
{
    registry.add<TFmMainKinds>(FormKind::MdiChild);
    registry.add<TFmGoods>(FormKind::MdiChild);
    registry.add<TFmDepart>(FormKind::MdiChild);
    registry.add<TFmEmployees>(FormKind::MdiChild);
    registry.add<TFmProvider>(FormKind::MdiChild);
    registry.add<TFmSelectGoodsinfo>(FormKind::Modal);
    registry.add<TFmSelectDepartInfo>(FormKind::Modal);
    registry.add<TFmSelectMainkindsInfo>(FormKind::Modal);
    registry.add<TFmSelectAreaInfo>(FormKind::Modal);
    registry.add<TFmSelectDate>(FormKind::Modal);
    registry.add<TFmSelectPicture>(FormKind::Modal);
    registry.add<TFmSetColor>(FormKind::Modal);

    DialogRegistry &dialogs = DialogRegistry::instance();
    // The dialog functions go to the shared DialogRegistry, apart from the form registry passed
    // in.
    dialogs.add(DtlGetGoods, DialogFn(goodsPicker));
    dialogs.add(DtlGetEmp, DialogFn([](QVariantList &args) {
        return pickCodeAndName(args, [](QString &c, QString &n) {
            return once<TFmEmployees>([&](TFmEmployees &f) { return f.SelectEmpInfo(c, n); }).toBool();
        });
    }));
    dialogs.add(DtlGetProv, DialogFn([](QVariantList &args) {
        return pickCodeAndName(args, [](QString &c, QString &n) {
            return once<TFmProvider>([&](TFmProvider &f) { return f.SelectProvInfo(c, n); }).toBool();
        });
    }));
    dialogs.add(DtlGetDepart, DialogFn([](QVariantList &args) {
        return pickCodeAndName(args, [](QString &c, QString &n) {
            return once<TFmSelectDepartInfo>([&](TFmSelectDepartInfo &f) { return f.pick(c, n); }).toBool();
        });
    }));
    dialogs.add(DtlGetMainKindsInfo, DialogFn([](QVariantList &args) {
        return pickCodeAndName(args, [](QString &c, QString &n) {
            return once<TFmSelectMainkindsInfo>([&](TFmSelectMainkindsInfo &f) { return f.pick(c, n); }).toBool();
        });
    }));
    dialogs.add(DtlGetArea, DialogFn([](QVariantList &args) {
        return once<TFmSelectAreaInfo>([&](TFmSelectAreaInfo &f) {
            // The area comes back as an integer code with its name.
            int area = 0;
            QString name;
            if (!f.SelectAreaInfo(area, name)) return false;
            ensureSize(args, 2);
            args[0] = area;
            args[1] = name;
            return true;
        });
    }));
    dialogs.add(DtlGetDate, DialogFn([](QVariantList &args) {
        return once<TFmSelectDate>([&](TFmSelectDate &f) {
            QDateTime date = args.value(0).toDateTime();
            // Position 0 supplies the starting date and receives the chosen one; positions 1 and 2
            // are passed to SelectDate as they are.
            if (!f.SelectDate(date, args.value(1).toString(), args.value(2).toBool())) return false;
            ensureSize(args, 1);
            args[0] = date;
            return true;
        });
    }));
    dialogs.add(DtlGetPicture, DialogFn([](QVariantList &args) {
        return once<TFmSelectPicture>([&](TFmSelectPicture &f) {
            QString path;
            // Only position 1 is read; the chosen path is written to position 0.
            if (!f.SelectPicture(path, args.value(1).toBool())) return false;
            ensureSize(args, 1);
            args[0] = path;
            return true;
        });
    }));
    dialogs.add(DtlSelectColor, DialogFn([](QVariantList &args) {
        return once<TFmSetColor>([&](TFmSetColor &f) {
            // The starting colour comes in and the chosen one goes back through position 0.
            int color = args.value(0).toInt();
            if (!f.SelectColor(color)) return false;
            ensureSize(args, 1);
            args[0] = color;
            return true;
        });
    }));
}

} // namespace storeroom
