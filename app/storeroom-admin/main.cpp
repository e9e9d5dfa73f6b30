// storeroom-admin: runs a stock procedure of an account set from a shell.
#include "AccountFile.h"
#include "AppHome.h"
#include "Database.h"
#include "ImportQuoteCommand.h"
#include "StockEngine.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

using namespace storeroom;

namespace {

int usage(QTextStream &err)
{
    err << "用法: storeroom-admin [--home DIR] (--account NAME | --db FILE) [--operator ID] PROCEDURE [ARG...]\n"
        << "过程: " << StockEngine::procedureNames().join(QStringLiteral(", ")) << ", import-quote (--scheme NAME | --all)\n";
    err.flush();
    return 2;
}

QString cell(const QVariant &value)
{
    if (value.isNull()) return {};
    if (value.typeId() == QMetaType::QDateTime) return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QString text = value.toString();
    text.replace(u'\t', u' ').replace(u'\n', u' ').replace(u'\r', u' ');
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = AppHome::applyArguments(app.arguments().mid(1));
    QString account, file, op = QStringLiteral("admin");
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        const QString option = args.takeFirst();
        if (args.isEmpty()) return usage(err);
        if (option == QLatin1String("--account")) account = args.takeFirst();
        else if (option == QLatin1String("--db")) file = args.takeFirst();
        else if (option == QLatin1String("--operator")) op = args.takeFirst();
        else return usage(err);
    }
    if (args.isEmpty() || account.isEmpty() == file.isEmpty()) return usage(err);
    const QString procedure = args.takeFirst();
    try {
        ConnectionSettings settings;
        if (!file.isEmpty()) {
            settings.database = file;
        } else {
            AccountFile accounts(AppHome::file(QStringLiteral("Account.sys")));
            if (!accounts.contains(account)) {
                err << QStringLiteral("帐套[%1]不存在!").arg(account) << "\n";
                return 1;
            }
            settings = accounts.read(account).connection();
        }
        auto db = Database::open(settings);
        if (procedure == QLatin1String("import-quote")) return runImportQuote(*db, op, args, out, err);
        StockEngine engine(*db);
        engine.setOperator(op);
        const RowSet rows = engine.call(procedure, args);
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
    } catch (const Refusal &e) {
        err << e.message() << "\n";
        return 1;
    } catch (const StoreroomError &e) {
        err << e.message() << "\n";
        return 3;
    }
}
