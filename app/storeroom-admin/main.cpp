// storeroom-admin: runs a stock procedure of an account set from a shell,
// acting for the operator given with --operator.
#include "AccountFile.h"
#include "AppHome.h"
#include "Database.h"
#include "ImportQuoteCommand.h"
#include "PrintCommand.h"
#include "StockEngine.h"
#include "StockPurchase.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>

using namespace storeroom;

namespace {

int usage(QTextStream &err)
{
    err << "用法: storeroom-admin [--home DIR] (--account NAME | --db FILE) --operator ID PROCEDURE [ARG...]\n"
        << "过程: " << (StockEngine::procedureNames() + StockPurchase::procedureNames()).join(QStringLiteral(", ")) << ", import-quote (--scheme NAME | --all)\n";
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

// The driver's own text stays after a Chinese explanation.
QString databaseMessage(const QString &driverText)
{
    const QString lower = driverText.toLower();
    QString what = QStringLiteral("数据库操作失败");
    if (lower.contains(QLatin1String("readonly")) || lower.contains(QLatin1String("read-only")))
        what = QStringLiteral("数据库是只读的,不能写入");
    else if (lower.contains(QLatin1String("disk is full")) || lower.contains(QLatin1String("no space")))
        what = QStringLiteral("磁盘已满,数据没有保存");
    else if (lower.contains(QLatin1String("locked")) || lower.contains(QLatin1String("busy")))
        what = QStringLiteral("数据库正被其他程序占用");
    else if (lower.contains(QLatin1String("not a database")) || lower.contains(QLatin1String("malformed")))
        what = QStringLiteral("数据库文件已损坏或不是帐套数据库");
    else if (lower.contains(QLatin1String("connect")) || lower.contains(QLatin1String("connection")))
        what = QStringLiteral("无法连接数据库");
    return QStringLiteral("%1: %2").arg(what, driverText.trimmed());
}

// The client refuses an account set whose database file is missing; so
// does this tool, instead of leaving an empty database behind.
void requireDatabaseFile(const ConnectionSettings &settings)
{
    if (settings.backend() != Backend::SQLite) return;
    const QFileInfo file(settings.database);
    if (settings.database.trimmed().isEmpty() || !file.exists() || !file.isFile())
        throw Refusal(QStringLiteral("数据库文件[%1]不存在!").arg(settings.database));
}

// Qt's own diagnostics are not for the operator; the tool reports every
// failure itself.
void quietQt(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

int main(int argc, char **argv)
{
    if (isPrintCommand(argc, argv)) return runPrintCommand(argc, argv);
    qInstallMessageHandler(quietQt);
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = AppHome::applyArguments(app.arguments().mid(1));
    QString account, file, op;
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        const QString option = args.takeFirst();
        if (args.isEmpty()) return usage(err);
        if (option == QLatin1String("--account")) account = args.takeFirst();
        else if (option == QLatin1String("--db")) file = args.takeFirst();
        else if (option == QLatin1String("--operator")) op = args.takeFirst();
        else return usage(err);
    }
    if (args.isEmpty() || account.isEmpty() == file.isEmpty() || op.trimmed().isEmpty()) return usage(err);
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
        requireDatabaseFile(settings);
        auto db = Database::open(settings);
        if (procedure == QLatin1String("import-quote")) return runImportQuote(*db, op, args, out, err);
        StockEngine engine(*db);
        engine.setOperator(op);
        // Purchase orders as receipts and payments change them.
        const RowSet rows = StockPurchase::handles(procedure)
            ? StockPurchase(*db).call(procedure, args, QDateTime::currentDateTime(), op)
            : engine.call(procedure, args);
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
    } catch (const DbError &e) {
        err << databaseMessage(e.message()) << "\n";
        return 3;
    } catch (const StoreroomError &e) {
        err << e.message() << "\n";
        return 3;
    }
}
