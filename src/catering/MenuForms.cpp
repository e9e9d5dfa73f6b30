/*
 * Registers the three dish windows as MDI children. It also adds a dish-type picker under
 * DtlGetMenuType, which runs TFmMenuType::pick and writes the choice back into its arguments.
 */
#include "MenuForms.h"

#include "CommonDialogs.h"
#include "FormRegistry.h"
#include "MenuListForm.h"
#include "MenuQueryForm.h"
#include "MenuTypeForm.h"

#include <QPointer>

namespace storeroom {

void registerMenuForms(FormRegistry &registry)
{
    registry.add<TFmMenuList>(FormKind::MdiChild);
    registry.add<TFmQueryMenuList>(FormKind::MdiChild);
    registry.add<TFmMenuType>(FormKind::MdiChild);
    // The dish type picker of the common function service (selectMenuType).
    DialogRegistry::instance().add(DtlGetMenuType, std::function<QVariant(QVariantList &)>([](QVariantList &args) {
        // QPointer lets the deleteLater be skipped if the form was destroyed while pick ran.
        QPointer<TFmMenuType> form = new TFmMenuType;
        QString code = args.value(0).toString(), name = args.value(1).toString();
        const bool chosen = form->pick(code, name);
        if (form) form->deleteLater();
        // On cancel, args are left as they were.
        if (!chosen) return QVariant(false);
        while (args.size() < 2) args << QVariant();
        args[0] = code;
        args[1] = name;
        return QVariant(true);
    }));
}

} // namespace storeroom
