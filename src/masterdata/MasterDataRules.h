#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace storeroom {

class Database;

// The data rules of the master-data screens that do not need a window:
// goods code and unit changes across every table that holds them, look-ups
// for duplicate and similar goods, and the checks that keep a department,
// goods item or supplier that is still in use from being deleted.
namespace MasterDataRules {

using CodeAndName = QPair<QString, QString>;

// Tables (other than Goods) that name goods by code, and those that also
// carry the goods' unit.
const QStringList &goodsCodeTables();
const QStringList &goodsUnitTables();

// Rewrites every reference to a goods code (not the Goods row itself) inside
// the caller's transaction level; throws DbError.
void rewriteGoodsReferences(Database &db, const QString &oldCode, const QString &newCode);
// Changes a goods code in the Goods row and every reference in one
// transaction; throws Refusal when the new code is empty or taken, DbError
// on failure (nothing changed then).
void changeGoodsCode(Database &db, const QString &oldCode, const QString &newCode);
// Sets the unit of a goods item in every table that carries it, inside the
// caller's transaction level; throws DbError.
void rewriteGoodsUnit(Database &db, const QString &code, const QString &unit);

// Goods whose code equals the code (letter case ignored).
QList<CodeAndName> goodsWithCode(Database &db, const QString &code);
// The same, leaving out the goods item whose code is exactly ownCode (the
// one being renamed, say from ab01 to AB01).
QList<CodeAndName> otherGoodsWithCode(Database &db, const QString &code, const QString &ownCode);
// Goods named exactly so or whose name ends with the name.
QList<CodeAndName> goodsWithSimilarName(Database &db, const QString &name);
// "编号:<code>  名称:<name>\r" per row.
QString listLines(const QList<CodeAndName> &rows);

// Why a record may not be deleted; empty when nothing uses it.
QString departInUse(Database &db, const QString &departId);
QString goodsInUse(Database &db, const QString &goodsId);
QString providerInUse(Database &db, const QString &provNo);

// The automatic goods code under a sub-category (six characters or more):
// the numbering service's code, "0000" appended once when shorter than 14.
QString padGoodsCode(const QString &numbered);
// The next automatic goods code under a sub-category, padded; numbers whose
// padded code is already a goods code (typed by hand) are skipped.
QString nextGoodsCode(Database &db, const QString &kind);

// A goods item entered in the short "new goods" dialog: in stock and in use.
struct NewGoods {
    QString code, name, specs, unit, pinyin, departId, kind, creator;
};
void addGoods(Database &db, const NewGoods &goods);

// Sets the pinyin initials of each goods item (code, initials), all or none.
void setGoodsPinyin(Database &db, const QList<CodeAndName> &codeAndPinyin);

} // namespace MasterDataRules
} // namespace storeroom
