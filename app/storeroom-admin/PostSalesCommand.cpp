/*
 * Implements post-sales: it parses and checks the date range, then opens the point-of-sale
 * database through PosLink. SalesPosting posts the period, and the command prints a one-line tally
 * on standard output. The failed record lines follow on standard error.
 */
#include "PostSalesCommand.h"

#include "Database.h"
#include "OutsideDatabase.h"
#include "PosLink.h"
#include "SalesPosting.h"

#include <QDate>
#include <QTextStream>

namespace storeroom {
namespace {

int usage(QTextStream &err)
{
    err << "用法: storeroom-admin [--home DIR] (--account NAME | --db FILE) --operator ID post-sales --from YYYY-MM-DD --to YYYY-MM-DD\n";
    err.flush();
    return 2;
}

} // namespace

int runPostSales(Database &db, const QString &operatorId, const QStringList &args, QTextStream &out, QTextStream &err)
{
    QDate from, to;
    // Arguments are read as option/value pairs, and an unknown option ends the command at once.
    // The size check below rejects a repeated or missing option: "--from D" alone sets from but
    // fails with four arguments required.
    for (int i = 0; i + 1 < args.size(); i += 2) {
        const QDate date = QDate::fromString(args[i + 1], QStringLiteral("yyyy-MM-dd"));
        if (args[i] == QLatin1String("--from")) from = date;
        else if (args[i] == QLatin1String("--to")) to = date;
        else return usage(err);
    }
    if (args.size() != 4 || !from.isValid() || !to.isValid()) return usage(err);
    // Years outside 1900 to 2100 are refused before any database work.
    for (const QDate &d : {from, to})
        if (d.year() < 1900 || d.year() > 2100) {
            err << QStringLiteral("日期[%1]超出范围,应在1900-01-01至2100-12-31之间!").arg(d.toString(QStringLiteral("yyyy-MM-dd"))) << "\n";
            return 2;
        }
    if (from > to) {
        err << "开始日期不能晚于结束日期!\n";
        return 2;
    }
    std::unique_ptr<OutsideDatabase> pos;
    try {
        // Only a DbError from opening the link is caught here, reported with status 3; anything
        // else thrown propagates to the caller.
        pos = PosLink::open(db);
    } catch (const DbError &e) {
        err << "连接餐饮系统数据库有误,请重新设置连接参数!\n" << e.message() << "\n";
        return 3;
    }
    SalesPosting posting(db, *pos, operatorId);
    QStringList failures;
    // Only lines starting with the record-number marker are kept; they are printed after the
    // tally.
    const PostingTally t = posting.postPeriod(from, to, [&](const QString &line) {
        if (line.startsWith(QStringLiteral("记录号: "))) failures << line;
    });
    out << "已过帐\t没有定义组成材料\t库存不足\t失败\n"
        << t.posted << '\t' << t.noRecipe << '\t' << t.shortOfStock << '\t' << t.failed << "\n";
    out.flush();
    for (const QString &f : failures) err << f << "\n";
    err.flush();
    // Status 1 only when a line failed; lines with no recipe or short of stock do not change the
    // status.
    return t.failed > 0 ? 1 : 0;
}

} // namespace storeroom
