// storeroom-admin: runs a stock procedure of an account set from a shell,
// acting for the operator given with --operator.
#include "AdminConnection.h"
#include "AnalysisCommand.h"
#include "AppHome.h"
#include "Database.h"
#include "ImportQuoteCommand.h"
#include "PostSalesCommand.h"
#include "PrintCommand.h"
#include "StockEngine.h"
#include "StockPurchase.h"
#include "UsageVarianceCommand.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTextStream>
#include <cstdio>

using namespace storeroom;

namespace {

// The procedure list comes from StockEngine and StockPurchase at run time, so the help shows
// whatever names they report. The function always returns exit status 2.
int usage(QTextStream &err)
{
    err << "用法: storeroom-admin [--home DIR] (--account NAME | --db FILE) [--upgrade] --operator ID PROCEDURE [ARG...]\n"
        << "过程: " << (StockEngine::procedureNames() + StockPurchase::procedureNames()).join(QStringLiteral(", ")) << ", import-quote (--scheme NAME | --all), post-sales --from YYYY-MM-DD --to YYYY-MM-DD, analysis usage-variance --from YYYY-MM-DD --to YYYY-MM-DD [--store CODE]\n"
        << "分析: storeroom-admin [--home DIR] (--account NAME | --db FILE) analysis NAME --from YYYY-MM-DD --to YYYY-MM-DD [选项]; analysis --list\n";
    err.flush();
    return 2;
}

// A null value gives an empty cell, and date-times use a fixed format. Tabs and line breaks become
// spaces, so each row stays on one line with as many cells as the header has columns.
QString cell(const QVariant &value)
{
    if (value.isNull()) return {};
    if (value.typeId() == QMetaType::QDateTime) return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QString text = value.toString();
    text.replace(u'\t', u' ').replace(u'\n', u' ').replace(u'\r', u' ');
    return text;
}

// Qt's own diagnostics are not for the operator; the tool reports every
// failure itself.
void quietQt(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

// The print and analysis commands are recognised from the raw argv before any QCoreApplication
// exists, and they return their own status directly.
int main(int argc, char **argv)
{
    qInstallMessageHandler(quietQt);
    if (isPrintCommand(argc, argv)) return runPrintCommand(argc, argv);
    if (isAnalysisCommand(argc, argv)) return runAnalysisCommand(argc, argv);
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    // The list returned here, not the raw arguments, is what the option loop below reads.
    QStringList args = AppHome::applyArguments(app.arguments().mid(1));
    QString account, file, op;
    bool upgrade = false;
    // Options come before the procedure. The first argument that does not start with "--" ends
    // them, and everything after it goes to the procedure unparsed.
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        const QString option = args.takeFirst();
        if (option == QLatin1String("--upgrade")) {
            upgrade = true;
            continue;
        }
        // Every option except --upgrade takes a value, so an option given last with nothing after
        // it is a usage error.
        if (args.isEmpty()) return usage(err);
        if (option == QLatin1String("--account")) account = args.takeFirst();
        else if (option == QLatin1String("--db")) file = args.takeFirst();
        else if (option == QLatin1String("--operator")) op = args.takeFirst();
        else return usage(err);
    }
    // Exactly one of --account and --db must be given: both or neither make isEmpty() equal on
    // each side. The operator must also be non-blank after trimming.
    if (args.isEmpty() || account.isEmpty() == file.isEmpty() || op.trimmed().isEmpty()) return usage(err);
    const QString procedure = args.takeFirst();
    return runWithExitStatus(err, [&]() -> int {
        auto db = openAdminAccount(account, file, upgrade, err);
        if (procedure == QLatin1String("import-quote")) return runImportQuote(*db, op, args, out, err);
        if (procedure == QLatin1String("post-sales")) return runPostSales(*db, op, args, out, err);
        // args.value(0) is empty when nothing follows "analysis", so a bare "analysis" falls
        // through to the engine instead of indexing past the end.
        if (procedure == QLatin1String("analysis") && args.value(0) == QLatin1String("usage-variance")) return runUsageVariance(*db, op, args.mid(1), out, err);
        StockEngine engine(*db);
        engine.setOperator(op);
        // Purchase orders as receipts and payments change them.
        const RowSet rows = StockPurchase::handles(procedure)
            ? StockPurchase(*db).call(procedure, args, QDateTime::currentDateTime(), op)
            : engine.call(procedure, args);
        // A result with no columns prints nothing, not even a header line.
        if (!rows.columns.isEmpty()) {
            out << rows.columns.join(u'\t') << "\n";
            for (const Row &row : rows) {
                QStringList cells;
                for (const QVariant &v : row.values()) cells << cell(v);
                out << cells.join(u'\t') << "\n";
            }
        }
        out.flush();
        return 0;
    });
}
