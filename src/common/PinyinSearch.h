#pragma once

#include "QueryCondition.h"

#include <QString>
#include <QStringList>

namespace storeroom {

class Database;

// Goods found by typed pinyin initials. The stored code (Goods.Pym) holds one
// reading per character; a clerk may type another reading of a polyphonic
// character (JZ or QZ for 茄子), so names are matched too.

// Codes of the goods whose name matches the typed initials under any
// reading; empty when the text holds no letter.
QStringList goodsIdsByInitials(Database &db, const QString &typed);

// "(<pymColumn> like %typed% or <idColumn> in (codes by initials))", letter
// case ignored, every value bound.
QueryClause pinyinCondition(Database &db, const QString &pymColumn, const QString &idColumn, const QString &typed);

} // namespace storeroom
