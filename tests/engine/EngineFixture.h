#pragma once

#include "StockEngine.h"
#include "TestDb.h"

#include <QDateTime>
#include <ostream>
#include <QString>
#include <QVector>


namespace storeroom {
inline void PrintTo(const Decimal &value, std::ostream *os)
{
    *os << value.toString().toStdString();
}
} // namespace storeroom

namespace storeroom::test {

struct BillLine {
    QString goods;
    double qty;
    double price = 0;
};

// A seeded account set in use, with two store-rooms, a few goods and the
// rights the engine asks for; helpers write unaudited bills.
class StockFixture {
public:
    explicit StockFixture(Database &db, int priceMode = 0, const QDate &start = QDate(2020, 1, 1));

    Database &db() { return db_; }
    StockEngine &engine() { return engine_; }

    void setPriceMode(int mode);
    void setNegativeAllowed(bool allowed);
    void setClosingDay(int day);
    static void ensureRights(Database &db);

    void receipt(const QString &billNo, const QDateTime &date, const QString &dept, const QVector<BillLine> &lines);
    void issue(const QString &billNo, const QDateTime &date, const QString &dept, const QVector<BillLine> &lines,
               int kind = 29);
    void transfer(const QString &billNo, const QDateTime &date, const QString &from, const QString &to,
                  const QVector<BillLine> &lines);
    void directIssue(const QString &billNo, const QDateTime &date, const QString &dept, const QVector<BillLine> &lines);
    void supplierReturn(const QString &billNo, const QDateTime &date, const QString &dept, const QVector<BillLine> &lines);
    void departmentReturn(const QString &billNo, const QDateTime &date, const QString &dept, const QVector<BillLine> &lines);
    // Counted lines: qty = counted quantity against book quantity `price` is the counted price.
    struct Count {
        QString goods;
        double book;
        std::optional<double> counted;
        double price;
        qlonglong lot = 0; // the lot the line was made from (0: none recorded)
    };
    void stocktake(const QString &billNo, const QDateTime &date, const QString &dept, const QVector<Count> &lines);

    // Lots of a position in issue order as "qty@price=amount" texts.
    QStringList lots(const QString &dept, const QString &goods);
    // The first lot holding stock at `price`.
    qlonglong lotAt(const QString &dept, const QString &goods, double price);
    // Movements of a position as "kind qty cost" texts, oldest first.
    QStringList journal(const QString &dept, const QString &goods);
    Decimal stockQty(const QString &dept, const QString &goods);
    Decimal stockAmount(const QString &dept, const QString &goods);
    // Everything the engine writes, in a comparable text form.
    QString ledgerSnapshot();
    // A cheaper equivalent for long runs: lots in full, movements and lot
    // uses by count and last key (they are only ever added and removed).
    QString ledgerFingerprint();

private:
    void bill(const QString &table, const QString &detail, const QString &billNo, const QDateTime &date,
              const QString &deptColumn, const QString &dept, const QVector<BillLine> &lines,
              const QString &extraColumn = {}, const QVariant &extraValue = {});
    Database &db_;
    StockEngine engine_;
};

QDateTime at(int y, int m, int d, int h = 10, int min = 0);
// Message of the refusal thrown by `f`, or empty when none.
template <typename F>
QString refusalOf(F f)
{
    try {
        f();
    } catch (const Refusal &r) {
        return r.message();
    }
    return {};
}

} // namespace storeroom::test
