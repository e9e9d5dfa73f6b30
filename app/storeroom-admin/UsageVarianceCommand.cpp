/*
 * Parses the options of the usage-variance analysis, checks the dates and then the operator's run
 * right, and writes one tab-separated line per row from usageVariance under a fixed header. Every
 * usage or date error prints to err and returns 2 before any row is read; success returns 0.
 */
#include "UsageVarianceCommand.h"

#include "StockContext.h"
#include "UsageVariance.h"

#include <QDate>
#include <QTextStream>

namespace storeroom {
namespace {

int usage(QTextStream &err)
{
    err << "用法: storeroom-admin [--home DIR] (--account NAME | --db FILE) --operator ID analysis usage-variance "
           "--from YYYY-MM-DD --to YYYY-MM-DD [--store CODE]\n";
    err.flush();
    return 2;
}

QString amount(const Decimal &d)
{
    return d.rounded(2).toString(2);
}

QString quantity(const Decimal &d)
{
    return d.rounded(4).toString(-1);
}

} // namespace

int runUsageVariance(Database &db, const QString &operatorId, const QStringList &args, QTextStream &out, QTextStream &err)
{
    QDate from, to;
    QString store;
    // Options are read in pairs, so an odd count means an option lacks its value, as in "--from
    // 2024-01-01 --to".
    if (args.size() % 2 != 0) return usage(err);
    for (int i = 0; i + 1 < args.size(); i += 2) {
        // A repeated option keeps its last value; a date that does not parse leaves an invalid
        // QDate, which is rejected below.
        if (args[i] == QLatin1String("--from")) from = QDate::fromString(args[i + 1], QStringLiteral("yyyy-MM-dd"));
        else if (args[i] == QLatin1String("--to")) to = QDate::fromString(args[i + 1], QStringLiteral("yyyy-MM-dd"));
        else if (args[i] == QLatin1String("--store")) store = args[i + 1];
        else return usage(err);
    }
    if (!from.isValid() || !to.isValid()) return usage(err);
    // Both ends must lie in the years 1900 to 2100.
    for (const QDate &d : {from, to})
        if (d.year() < 1900 || d.year() > 2100) {
            err << QStringLiteral("日期[%1]超出范围,应在1900-01-01至2100-12-31之间!").arg(d.toString(QStringLiteral("yyyy-MM-dd"))) << "\n";
            return 2;
        }
    if (from > to) {
        err << "开始日期不能晚于结束日期!\n";
        return 2;
    }
    // The right is checked only after the arguments are valid, so a usage error is reported
    // without a rights lookup.
    StockGuard::requireRight(db, operatorId, QStringLiteral("TFmUsageVariance"), StockGuard::RightRun, QStringLiteral("用量差异分析"));
    out << "仓库\t物品编码\t物品名称\t单位\t理论用量\t理论金额\t领用净额数量\t盘点差异\t实际用量\t实际金额\t差异数量\t差异金额\t差异%\n";
    for (const UsageVarianceRow &r : usageVariance(db, from, to, store)) {
        out << r.storeRoom << '\t' << r.goodsId << '\t' << r.goodsName << '\t' << r.unit << '\t' << quantity(r.theoreticalQty) << '\t'
            << amount(r.theoreticalAmount) << '\t' << quantity(r.issuedQty) << '\t' << quantity(r.stocktakeQty) << '\t'
            << quantity(r.actualQty) << '\t' << amount(r.actualAmount) << '\t' << quantity(r.varianceQty) << '\t'
            << amount(r.varianceAmount) << '\t' << (r.variancePercent ? r.variancePercent->toString(2) : QString()) << "\n";
    }
    out.flush();
    return 0;
}

} // namespace storeroom
