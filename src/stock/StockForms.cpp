#include "StockForms.h"

#include "FormRegistry.h"
#include "StockInForm.h"

namespace storeroom {

void registerStockForms(FormRegistry &registry)
{
    registry.add<TFmStockIn>(FormKind::MdiChild);
}

} // namespace storeroom
