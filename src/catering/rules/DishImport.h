#pragma once

#include "Database.h"

#include <functional>

namespace storeroom {
class OutsideDatabase;

struct DishImportResult {
    int added = 0;   // new dishes, without recipe lines
    int updated = 0; // dishes already linked by their code: name, unit, price and cost refreshed
};

// Takes the point-of-sale system's dishes into the dish list: a dish whose
// code is already linked keeps its number and recipe and gets the
// point-of-sale name, unit, price and cost; others are added. One
// transaction: a failure leaves the dish list as it was. Throws Refusal
// "餐饮系统没有菜单数据!" when there are no dishes.
// progress(done, total, dish row with cod, nm, dw, pc, cost, note1 outlet, note2 category).
DishImportResult importPosDishes(Database &store, OutsideDatabase &pos, const QDateTime &now,
                                 const std::function<void(int, int, const Row &)> &progress = {});

} // namespace storeroom
