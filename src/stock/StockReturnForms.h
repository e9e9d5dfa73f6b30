#pragma once

#include "ServerPricedBill.h"

namespace storeroom {

// The supplier-return bill ("退供应商"): goods sent from a store-room back to
// a supplier; auditing takes them out of stock at the line's price.
class TFmStockRtn : public TServerPricedBill {
    Q_OBJECT
public:
    explicit TFmStockRtn(QWidget *parent = nullptr);

protected:
    bool Audit(QString &sMsg) override;
    bool UnAudit(QString &sMsg) override;
};

// The department-return bill ("领用退回"): goods a department drew, taken
// back into a store-room; auditing makes them new lots.
class TFmStockBack : public TServerPricedBill {
    Q_OBJECT
public:
    explicit TFmStockBack(QWidget *parent = nullptr);

protected:
    bool Audit(QString &sMsg) override;
    bool UnAudit(QString &sMsg) override;
};

} // namespace storeroom
