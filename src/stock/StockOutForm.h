#pragma once

#include "ServerPricedBill.h"

class QComboBox;

namespace storeroom {

// The stock-out bill ("物品出库"): goods issued from a store-room to a
// department, priced at cost by the stock engine.
class TFmStockOut : public TServerPricedBill {
    Q_OBJECT
public:
    explicit TFmStockOut(QWidget *parent = nullptr);

    // The kind of issue: shown, never changed here (every new bill is 29).
    QComboBox *CbInoutKind = nullptr;

protected:
    void Displayinfo() override;
    bool Audit(QString &sMsg) override;
    bool UnAudit(QString &sMsg) override;
};

} // namespace storeroom
