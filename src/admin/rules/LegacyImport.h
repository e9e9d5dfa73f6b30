#pragma once

#include "Database.h"

#include <QHash>
#include <QString>
#include <array>
#include <functional>

namespace storeroom {

// Runs a statement on the previous store-room system's database and returns
// its rows (the outside connection, or a fixture in tests).
using LegacyReader = std::function<RowSet(const QString &sql)>;

// The five parts taken over, in the order they are imported.
enum class LegacyStep { Suppliers, StoreRooms, Categories, Goods, Stock };
constexpr int kLegacyStepCount = 5;
// The step's caption in the wizard ("供应商资料", ...).
QString legacyStepCaption(LegacyStep step);

struct LegacyImportOptions {
    // "分析仓库编码，并自动分类": one-character store-room codes become
    // top-level codes and the three-character codes under them are nested.
    bool analyseStoreCodes = false;
};

// What each step brought in.
struct LegacyImportCounts {
    std::array<int, kLegacyStepCount> rows{};
    int &operator[](LegacyStep step) { return rows[size_t(step)]; }
    int operator[](LegacyStep step) const { return rows[size_t(step)]; }
};

// Progress of an import: a step starts with its row count, each row is
// reported as it is done, and each finished step.
struct LegacyImportProgress {
    std::function<void(LegacyStep step, int rowCount)> stepStarted;
    std::function<void(LegacyStep step, int row, int rowCount)> rowDone;
    std::function<void(LegacyStep step)> stepDone;
};

// Takes over the master data and the opening stock of the previous
// store-room system: suppliers, store-rooms and departments, goods
// categories, goods (those of a category that exists) and their stock
// (non-zero quantities only). Everything happens in one transaction of the
// account set: a failing row rolls back every step, and the error names the
// step and the row. Opening stock is received through the stock ledger, so
// lots and journal agree (the lot's amount is the old system's `lpr`).
class LegacyImport {
public:
    LegacyImport(Database &target, LegacyReader source) : db_(target), source_(std::move(source)) {}

    // Throws Refusal (system not started, period closed, negative stock) or
    // DbError; nothing is kept then.
    LegacyImportCounts run(const LegacyImportOptions &options, const LegacyImportProgress &progress = {});

    // The store-room code analysis: a one-character code c sets the current
    // top-level code to "00" + c and is that code; a three-character code
    // whose first character is the last one of the top-level code goes under
    // it; any other code stays as it is.
    static QString analyseCode(const QString &code, QString &topLevel);

    // The account set has been put into use (the import needs it).
    static bool systemStarted(Database &target);

private:
    QString storeCode(const QString &code);
    // The store-room of a stock row: the code its store-room was given in
    // the store-room step (the analysis run again on a stock row would see
    // another top-level code and put the stock into a store-room that does
    // not exist); a store-room the old system did not list is analysed.
    QString stockStoreCode(const QString &code);
    void importSuppliers(const LegacyImportProgress &progress, LegacyImportCounts &counts);
    void importStoreRooms(const LegacyImportProgress &progress, LegacyImportCounts &counts);
    void importCategories(const LegacyImportProgress &progress, LegacyImportCounts &counts);
    void importGoods(const LegacyImportProgress &progress, LegacyImportCounts &counts);
    void importStock(const LegacyImportProgress &progress, LegacyImportCounts &counts);
    // Runs one row's work; a failure names the step and the row.
    void eachRow(LegacyStep step, const RowSet &rows, const LegacyImportProgress &progress,
                 const std::function<void(const Row &)> &work);

    Database &db_;
    LegacyReader source_;
    LegacyImportOptions options_;
    QString topLevel_;
    QHash<QString, QString> storeCodes_; // old code -> new code
};

} // namespace storeroom
