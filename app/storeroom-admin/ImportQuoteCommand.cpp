/*
 * Runs the import-quote command on an already open database. It accepts exactly "--all" or
 * "--scheme NAME", checks the operator's right on the quote window, and requires at least one
 * configured scheme. QuoteImporter then creates the quote bills, and the command prints one line
 * per success and one error per failed scheme.
 */
#include "ImportQuoteCommand.h"

#include "Database.h"
#include "QuoteImport.h"
#include "StockContext.h"

#include <QTextStream>

namespace storeroom {

int runImportQuote(Database &db, const QString &operatorId, const QStringList &args, QTextStream &out, QTextStream &err)
{
    // Any other argument list, including extra words after --all, gives the usage text and status
    // 2.
    const bool all = args == QStringList{QStringLiteral("--all")};
    const bool one = args.size() == 2 && args[0] == QLatin1String("--scheme");
    if (!all && !one) {
        err << "用法: storeroom-admin [--home DIR] (--account NAME | --db FILE) --operator ID import-quote (--scheme NAME | --all)\n";
        return 2;
    }
    // Imported price lists become quote bills: the operator needs the quote window's new right.
    StockGuard::requireRight(db, operatorId, QStringLiteral("TFmQuote"), 2, QStringLiteral("导入报价"));
    QuoteSchemeFile schemes;
    if (schemes.names().isEmpty()) {
        err << QStringLiteral("请先配置要导入的文件参数!(%1)").arg(schemes.path()) << "\n";
        return 1;
    }
    QuoteImporter importer(db, operatorId, schemes);
    // A single scheme is wrapped in a one-element vector, so both paths share the reporting loop.
    const QVector<QuoteImportResult> results = all ? importer.importAll() : QVector{importer.importScheme(args[1])};
    bool failed = false;
    for (const QuoteImportResult &r : results) {
        if (r.ok) {
            out << r.billNo << '\t' << r.lineCount << '\t' << r.scheme << "\n";
        } else {
            failed = true;
            err << QStringLiteral("方案[%1]导入失败: %2").arg(r.scheme, r.message) << "\n";
        }
    }
    out.flush();
    err.flush();
    // Successes are printed even when another scheme failed; the status is 1 if any scheme failed.
    return failed ? 1 : 0;
}

} // namespace storeroom
