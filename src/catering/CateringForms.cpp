#include "CateringForms.h"

#include "DoBatchMenuForm.h"
#include "FormRegistry.h"
#include "QueryRsMxForm.h"
#include "RsSetForm.h"
#include "SelectRsTpMxForm.h"
#include "UsageVarianceForm.h"

namespace storeroom {

void registerCateringForms(FormRegistry &registry)
{
    registry.add<TFmRsSet>(FormKind::MdiChild);
    registry.add<TFmQueryRsMx>(FormKind::MdiChild);
    registry.add<TFmDoBatchMenu>(FormKind::Modal);
    registry.add<TFmSelectRsTpMx>(FormKind::Modal);
    registry.add<TFmUsageVariance>(FormKind::MdiChild);
    registerRsParamDialog();
}

} // namespace storeroom
