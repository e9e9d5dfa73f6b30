#pragma once

#include "EngineFixture.h"
#include "OutsideFixture.h"
#include "TestDb.h"

#include <QDate>

namespace storeroom::test {

struct RecipeLine {
    QString goods;
    double qty;
};

// An account set in use (store-rooms 01 and 02, goods A, B, C) linked to a
// point-of-sale database that holds the tables the link reads, the way the
// point-of-sale system has them: without this system's columns until
// PosLink::ensureColumns adds them (the constructor does, unless told not to).
class PosFixture {
public:
    explicit PosFixture(Backend backend, bool withLinkColumns = true);

    Database &store() { return store_.db(); }
    const TestDb &storeDb() const { return store_; }
    StockFixture &stock() { return stock_; }
    OutsideDatabase &pos() { return pos_.db(); }
    const OutsideConnection &posConnection() const { return pos_.connection(); }

    void addOutlet(const QString &id, const QString &name, const QString &storeRoom = {});
    void addCategory(const QString &rmid, const QString &name, const QString &outlet);
    void addPosDish(const QString &cod, const QString &name, const QString &rmid, double price = 10, double cost = 4);
    // A dish of the dish list linked to point-of-sale code `cod`; no lines: no recipe.
    void addRecipe(const QString &cod, const QVector<RecipeLine> &lines);
    // Adds a line to the recipe of `cod` with the quantities of the small,
    // medium and large portion (0: none); an empty goods code makes a
    // seasoning line costed by amount.
    void addRecipeLine(const QString &cod, const QString &goods, double qty, double qty2, double qty3);
    void sell(qlonglong recNo, const QString &fno, const QString &cod, double qty, const QDate &date, int billStat = 0,
              const QString &unit = QStringLiteral("份"));

    // rs_billdtl columns of one line.
    Row soldLine(qlonglong recNo);
    // Movements booked for a sold line.
    int movementsOf(qlonglong recNo);
    // Quantity of `goods` issued for a sold line.
    Decimal issued(qlonglong recNo, const QString &goods);
    // An operator holding only the given rights on the posting window.
    void addOperator(const QString &userId, int postingRights);

private:
    TestDb store_;
    StockFixture stock_;
    OutsideFixture pos_;
};

// Outlet 中餐厅 draws from store-room 01, 西餐厅 from 02. Dishes:
// M1 (A 0.2 + B 0.1) and M3 (C 1, only 10 kg in stock) at 中餐厅, M2 (B 0.5)
// at 西餐厅; M4 is in the dish list without a recipe, M5 not at all.
// Store-room 01 holds 1000 A, 1000 B and 10 C, 02 holds 1000 B (audited receipts of 2020-03-01).
void menuAndStock(PosFixture &f);

} // namespace storeroom::test
