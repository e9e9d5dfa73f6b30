/*
 * Registers the catering windows with the form registry: three as MDI children and two as modal
 * dialogs. It also adds the parameter dialog. When an application instance exists, it hooks
 * aboutToQuit so that the shared point-of-sale link is closed at shutdown.
 */
#include "CateringForms.h"

#include "DoBatchMenuForm.h"
#include "FormRegistry.h"
#include "PosLink.h"
#include "QueryRsMxForm.h"
#include "RsSetForm.h"
#include "SelectRsTpMxForm.h"
#include "UsageVarianceForm.h"

#include <QCoreApplication>

namespace storeroom {

void registerCateringForms(FormRegistry &registry)
{
    registry.add<TFmRsSet>(FormKind::MdiChild);
    registry.add<TFmQueryRsMx>(FormKind::MdiChild);
    registry.add<TFmDoBatchMenu>(FormKind::Modal);
    registry.add<TFmSelectRsTpMx>(FormKind::Modal);
    registry.add<TFmUsageVariance>(FormKind::MdiChild);
    registerRsParamDialog();
    // The link's connection goes before Qt's database drivers do.
    if (QCoreApplication *app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, [] { PosLink::closeShared(); });
}

} // namespace storeroom
