#pragma once

#include "Database.h"

#include <QDateTime>
#include <QVariantMap>

namespace storeroom::test {

// One small account set with audited bills of every kind over February to
// April 2024 (see AnalysisFixture.cpp for the bills; the tests work their
// figures out from that list).
class AnalysisFixture {
public:
    explicit AnalysisFixture(Database &db);

    struct Line {
        QString goods;
        double qty;
        double price;
    };
    // Writes a bill (header columns beside BillNo and FDate) and audits it.
    void bill(const QString &table, const QString &billNo, const QDateTime &date, const QVariantMap &header,
              const QVector<Line> &lines);

private:
    Database &db_;
};

} // namespace storeroom::test
