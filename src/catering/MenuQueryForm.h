#pragma once

#include "FilterQueryFrame.h"

namespace storeroom {

// The dish query ("菜单查询"): by number, name, point-of-sale code, and
// whether the dish has recipe lines; details open the cost card.
class TFmQueryMenuList : public TFilterQueryFrm {
    Q_OBJECT
public:
    explicit TFmQueryMenuList(QWidget *parent = nullptr);
};

} // namespace storeroom
