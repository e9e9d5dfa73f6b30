/*
 * Makes the query and statistics windows known to the application. Each query window is added to
 * the form registry as an MDI child, the analysis windows register themselves through
 * registerAnalysisForms, and the single-goods movements window is also registered with the dialog
 * registry, so other modules can open it by its dialog key with a goods code and a store-room.
 */
#include "QueryForms.h"

#include "AnalysisForms.h"
#include "BillQueryForms.h"
#include "FormRegistry.h"
#include "MasterQueryForms.h"
#include "QuoteQueryForm.h"
#include "CommonDialogs.h"
#include "StockStatForms.h"

#include <QPointer>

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
    registry.add<TFmQryQuote>(FormKind::MdiChild);
    registry.add<TFmQueryEmp>(FormKind::MdiChild);
    registry.add<TFmQueryGoodsInfo>(FormKind::MdiChild);
    registry.add<TFmQueryProvider>(FormKind::MdiChild);
    registry.add<TFmQryGoodsinout>(FormKind::MdiChild);
    registry.add<TFmQryGoodsinoutEx>(FormKind::MdiChild);
    registry.add<TFmStatGdsInoutSum>(FormKind::MdiChild);
    registerAnalysisForms(registry);
    // The common service's single-goods movements, opened from bills and stock windows.
    DialogRegistry::instance().add(DTlQryGoodsinout, std::function<QVariant(QVariantList &)>([](QVariantList &args) {
        // A QPointer goes null if the form is destroyed while it is shown, so the deleteLater
        // below runs only when the form still exists.
        QPointer<TFmQryGoodsinoutEx> form = new TFmQryGoodsinoutEx;
        // The first argument is the goods code and the second the store-room; a missing argument
        // reads as an empty string. The call shows the form modally, so it returns only after the
        // window is closed.
        form->QryGoodsinout(args.value(0).toString(), args.value(1).toString());
        if (form) form->deleteLater();
        // The handler reports true whatever happened in the window.
        return QVariant(true);
    }));
}

} // namespace storeroom
