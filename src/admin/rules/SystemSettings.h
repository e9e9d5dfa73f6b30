#pragma once

#include "Database.h"

#include <QStringList>
#include <QVariantMap>

namespace storeroom {

// The rules of the settings row (sysSetting) and the numbering rules (BillSetting).
namespace SystemSettings {

// The settings row as the dialog edits it (empty map without a row).
QVariantMap read(Database &db);
// The columns the dialog edits, in its order.
const QStringList &editableColumns();
// The columns frozen once the system is in use.
const QStringList &frozenColumns();
// Saves the edited columns: the first save of an empty table inserts the row
// (closing date now, zero filling on, 4 price places); an empty start date
// becomes today; once the system is in use the frozen columns keep their values.
void save(Database &db, const QVariantMap &values, const QString &actingUser);

// Puts the system into use: needs a costing method and a company name; an
// empty start date becomes today. One transaction with its log line.
void startSystem(Database &db, const QString &actingUser);
bool isStarted(Database &db);

// Groups of data that clearing removes. Dependent groups follow: store-rooms
// and goods take the stock data with them, categories take the goods.
enum ClearGroup { ClearStores = 1, ClearCategories = 2, ClearGoods = 4, ClearStock = 8 };
int withDependents(int groups);

struct ClearResult {
    QString backupFile;  // where the account set was backed up first
    QStringList lines;   // one line per cleared group, then "清除完毕."
};
// Backs the account set up into backupDir, then clears the chosen groups in
// one transaction (all or nothing). The acting operator, his employee row and
// the built-in rows are kept, so somebody can still log in afterwards.
ClearResult clearData(Database &db, const ConnectionSettings &account, int groups, const QString &actingUser,
                      const QString &backupDir);

// Numbering rules: the four formats by index (BillStyle) and the longest
// sequence each allows (4 with the eight-digit date, 6 otherwise).
const QStringList &billFormats();
int maxSeqNoLen(int style);
// A length above the format's limit becomes 4.
int fitSeqNoLen(int style, int length);

} // namespace SystemSettings

} // namespace storeroom
