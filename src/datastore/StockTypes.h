#pragma once

#include "Decimal.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace storeroom {

// Typed conditions of the stock queries (in place of SQL condition text).
struct StockFilter {
    QString deptId;               // store-room; empty = all
    bool includeSubDepts = false; // deptId as a prefix (sub-store-rooms too)
    QStringList goodsIds;         // empty = all goods
    QString kindPrefix;           // goods category code prefix
    QString goodsName;            // part of the goods name

    // "dept=01;sub=1;goods=A,B;kind=0102;name=rice" (used by call-by-name).
    static StockFilter parse(const QString &text);
};

// One sold dish line of the point-of-sale system, read by the caller.
struct SoldLine {
    QString recNo;     // the sold line's number there
    QString dishCode;  // FMenu.fMenuId
    Decimal qty;       // portions sold
    QString storeRoom; // store-room the outlet draws from
    QDateTime date;    // business date
    QString unit{};    // unit sold, naming the portion: 中… medium (qty2), 大… large (qty3), else Qty
};

} // namespace storeroom
