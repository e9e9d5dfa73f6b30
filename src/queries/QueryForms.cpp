#include "QueryForms.h"

#include "BillQueryForms.h"
#include "FormRegistry.h"
#include "MasterQueryForms.h"

namespace storeroom {

void registerQueryForms(FormRegistry &registry)
{
    registry.add<TFmQryStockIn>(FormKind::MdiChild);
    registry.add<TFmQryStockOut>(FormKind::MdiChild);
    registry.add<TFmQryStockMove>(FormKind::MdiChild);
    registry.add<TFmQryStockQum>(FormKind::MdiChild);
    registry.add<TFmQryStockCheck>(FormKind::MdiChild);
    registry.add<TfmQryStockReturn>(FormKind::MdiChild);
    registry.add<TfmQryStockBack>(FormKind::MdiChild);
    registry.add<TFmQryPurchase>(FormKind::MdiChild);
    registry.add<TFmQueryEmp>(FormKind::MdiChild);
    registry.add<TFmQueryGoodsInfo>(FormKind::MdiChild);
    registry.add<TFmQueryProvider>(FormKind::MdiChild);
}

} // namespace storeroom
