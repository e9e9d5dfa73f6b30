#pragma once

#include "ServerPricedBill.h"

namespace storeroom {

// The transfer bill ("物品调拨单"): goods moved from one store-room to
// another at the cost the stock engine gives.
class TFmStockMove : public TServerPricedBill {
    Q_OBJECT
public:
    explicit TFmStockMove(QWidget *parent = nullptr);

    // The price column is typed only by holders of the special right.
    void applyPriceAccess();

protected:
    void AfterRightsApplied() override;
    bool BeforeSaveBill(QString &msg) override;
    bool Audit(QString &sMsg) override;
    bool UnAudit(QString &sMsg) override;
};

} // namespace storeroom
