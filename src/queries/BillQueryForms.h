#pragma once

#include "FilterQueryFrame.h"

namespace storeroom {

// Stock-in bills ("入库单查询").
class TFmQryStockIn : public TFilterQueryFrm {
    Q_OBJECT
public:
    explicit TFmQryStockIn(QWidget *parent = nullptr);
};

// Stock-out bills ("出库单查询").
class TFmQryStockOut : public TFilterQueryFrm {
    Q_OBJECT
public:
    explicit TFmQryStockOut(QWidget *parent = nullptr);
};

// Transfer bills ("调拨单查询").
class TFmQryStockMove : public TFilterQueryFrm {
    Q_OBJECT
public:
    explicit TFmQryStockMove(QWidget *parent = nullptr);
};

// Direct-issue bills ("直拨单查询").
class TFmQryStockQum : public TFilterQueryFrm {
    Q_OBJECT
public:
    explicit TFmQryStockQum(QWidget *parent = nullptr);
};

// Stocktakes ("盘点单查询").
class TFmQryStockCheck : public TFilterQueryFrm {
    Q_OBJECT
public:
    explicit TFmQryStockCheck(QWidget *parent = nullptr);
};

// Department returns ("领用退回单查询").
class TfmQryStockBack : public TFilterQueryFrm {
    Q_OBJECT
public:
    explicit TfmQryStockBack(QWidget *parent = nullptr);
};

// Supplier returns ("退货单查询").
class TfmQryStockReturn : public TFilterQueryFrm {
    Q_OBJECT
public:
    explicit TfmQryStockReturn(QWidget *parent = nullptr);
};

// Purchase orders ("采购单查询"), newest first.
class TFmQryPurchase : public TFilterQueryFrm {
    Q_OBJECT
public:
    explicit TFmQryPurchase(QWidget *parent = nullptr);
};

} // namespace storeroom
