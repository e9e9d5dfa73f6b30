/*
 * Declares the employee, goods and supplier query windows; each is a TFilterQueryFrm whose
 * constructor supplies the whole description.
 */
#pragma once

#include "FilterQueryFrame.h"

namespace storeroom {

// Employees ("员工资料查询").
class TFmQueryEmp : public TFilterQueryFrm {
    Q_OBJECT
public:
    explicit TFmQueryEmp(QWidget *parent = nullptr);
};

// Goods ("物品资料查询").
class TFmQueryGoodsInfo : public TFilterQueryFrm {
    Q_OBJECT
public:
    explicit TFmQueryGoodsInfo(QWidget *parent = nullptr);
};

// Suppliers ("供应商资料查询").
class TFmQueryProvider : public TFilterQueryFrm {
    Q_OBJECT
public:
    explicit TFmQueryProvider(QWidget *parent = nullptr);
};

} // namespace storeroom
