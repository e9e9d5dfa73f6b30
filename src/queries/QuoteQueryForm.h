#pragma once

#include "FilterQueryFrame.h"

namespace storeroom {

// Supplier quote lines ("供应商报价信息"), one row per line with its quote's
// head, by supplier, quote number and goods codes. Read-only; a row opens
// its quote in the quote window.
class TFmQryQuote : public TFilterQueryFrm {
    Q_OBJECT
public:
    explicit TFmQryQuote(QWidget *parent = nullptr);

protected:
    // The quote of the row, at the row's goods.
    void ActViewDetailExecute() override;
};

} // namespace storeroom
