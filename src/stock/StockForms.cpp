/*
 * Registers every stock bill window with the form registry, most as MDI children and the
 * provider-bill selector as a modal form. It also installs the handler that the dialog registry
 * runs for DtlSelectProvBill. That handler creates the selector, runs it and returns whether a
 * choice was made.
 */
#include "StockForms.h"

#include "CommonDialogs.h"
#include "FormRegistry.h"
#include "GoodsStockForm.h"
#include "MonthFootForm.h"
#include "PurPaymentForm.h"
#include "PurchaseForm.h"
#include "QuoteForm.h"
#include "RepairDbForm.h"
#include "SelectProvBillDialog.h"
#include "StockCheckForm.h"
#include "StockInForm.h"
#include "StockMoveForm.h"
#include "StockOutForm.h"
#include "StockQumForm.h"
#include "StockReturnForms.h"

#include <QPointer>

namespace storeroom {

void registerStockForms(FormRegistry &registry)
{
    registry.add<TFmMonthFoot>(FormKind::MdiChild);
    registry.add<TFmGoodsStock>(FormKind::MdiChild);
    registry.add<TFmRepairDb>(FormKind::MdiChild);
    registry.add<TFmStockIn>(FormKind::MdiChild);
    registry.add<TFmStockQum>(FormKind::MdiChild);
    registry.add<TFmStockCheck>(FormKind::MdiChild);
    registry.add<TFmSelectProvBill>(FormKind::Modal);
    // The handler returns SelectProvBill's boolean wrapped in a QVariant. The dialog fills the
    // argument list in place, so callers read the answer from the same list they passed in.
    DialogRegistry::instance().add(DtlSelectProvBill, std::function<QVariant(QVariantList &)>([](QVariantList &args) {
        QPointer<TFmSelectProvBill> dialog = new TFmSelectProvBill;
        const bool chosen = dialog->SelectProvBill(args);
        // QPointer becomes null if the dialog destroyed itself while it ran, so deleteLater is
        // only called on a dialog that still exists.
        if (dialog) dialog->deleteLater();
        return QVariant(chosen);
    }));
    registry.add<TFmStockOut>(FormKind::MdiChild);
    registry.add<TFmStockMove>(FormKind::MdiChild);
    registry.add<TFmStockRtn>(FormKind::MdiChild);
    registry.add<TFmStockBack>(FormKind::MdiChild);
    registry.add<TFmPurchase>(FormKind::MdiChild);
    registry.add<TfmpurPayment>(FormKind::MdiChild);
    registry.add<TFmQuote>(FormKind::MdiChild);
}

} // namespace storeroom
