/*
 * Dispatches stock procedures called by name with textual arguments. A table built once maps each
 * lowercased name to a handler that checks the argument count, parses integers, dates, periods and
 * filters, settles the acting operator and calls the matching StockEngine method. call looks the
 * handler up and runs it inside a database transaction, returning its row set, or an empty one for
 * procedures that return nothing. Bill audits and un-audits share one handler shape: a bill number
 * and an operator that may be optional. Parsing failures throw Refusal before the engine method
 * runs.
 */
#include "StockEngine.h"

#include "StockRows.h"

#include <QUuid>
#include <functional>
#include <map>

namespace storeroom {

// Parses "key=value" parts separated by semicolons; "dept=D1; sub=1; goods=A,B" gives dept D1 with
// sub-departments and goods A and B. Keys are case-insensitive and values are trimmed. Empty parts
// are skipped, so an empty text gives the default filter, while a part without '=' or with an
// unknown key is refused.
StockFilter StockFilter::parse(const QString &text)
{
    StockFilter f;
    for (const QString &part : text.split(u';', Qt::SkipEmptyParts)) {
        const int eq = part.indexOf(u'=');
        if (eq < 0) throw Refusal(QStringLiteral("查询条件[%1]格式不正确,应为 名称=值").arg(part));
        const QString key = part.left(eq).trimmed().toLower();
        const QString value = part.mid(eq + 1).trimmed();
        if (key == QLatin1String("dept")) f.deptId = value;
        else if (key == QLatin1String("sub")) f.includeSubDepts = value == QLatin1String("1");
        else if (key == QLatin1String("goods")) {
            // Repeated goods keys add to the list, and blank codes between commas are dropped.
            for (const QString &code : value.split(u',', Qt::SkipEmptyParts))
                if (!code.trimmed().isEmpty()) f.goodsIds << code.trimmed();
        } else if (key == QLatin1String("kind")) f.kindPrefix = value;
        else if (key == QLatin1String("name")) f.goodsName = value;
        else throw Refusal(QStringLiteral("未知的查询条件[%1]").arg(key));
    }
    return f;
}

// The session id is a new UUID for each engine, written without braces.
StockEngine::StockEngine(Database &db)
    : db_(db), sessionId_(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

namespace {

using Handler = std::function<RowSet(StockEngine &, const QStringList &)>;

QString arg(const QStringList &args, int i)
{
    // An absent argument reads as an empty string, which lets trailing optional arguments be left
    // off.
    return i < args.size() ? args[i].trimmed() : QString();
}

void requireArgs(const QStringList &args, int count, const QString &procedure)
{
    if (args.size() < count)
        throw Refusal(QStringLiteral("过程[%1]需要%2个参数,只给了%3个!").arg(procedure).arg(count).arg(args.size()));
}

int intArg(const QStringList &args, int i)
{
    bool ok = false;
    const int value = arg(args, i).toInt(&ok);
    // A missing argument is empty and fails the parse, so it is refused just like a non-integer.
    if (!ok) throw Refusal(QStringLiteral("参数[%1]不是整数!").arg(arg(args, i)));
    return value;
}

// Books, periods and queries live between these years; a date outside is a
// typing slip (9999-12-31), never a bill.
constexpr int kFirstYear = 1900;
constexpr int kLastYear = 2100;

QDate withinRange(const QDate &d, const QString &text)
{
    // Both bounds are inclusive: years 1900 and 2100 pass, while 1899 and 2101 are refused.
    if (d.year() < kFirstYear || d.year() > kLastYear)
        throw Refusal(QStringLiteral("日期[%1]超出范围,应在%2-01-01至%3-12-31之间!").arg(text).arg(kFirstYear).arg(kLastYear));
    return d;
}

QDate dateArg(const QStringList &args, int i)
{
    const QString text = arg(args, i);
    // The formats are tried in order and the first valid parse wins. A full ISO date time is
    // accepted last, and only its date is kept.
    for (const char *format : {"yyyy-MM-dd", "yyyy/MM/dd", "yyyyMMdd", "yyyy-M-d", "yyyy/M/d"}) {
        const QDate d = QDate::fromString(text, QLatin1String(format));
        if (d.isValid()) return withinRange(d, text);
    }
    const QDateTime dt = QDateTime::fromString(text, Qt::ISODate);
    if (dt.isValid()) return withinRange(dt.date(), text);
    throw Refusal(QStringLiteral("日期[%1]格式不正确!").arg(text));
}

// A period "yyyymm" within the same years; its form is the closing's to judge.
QString periodArg(const QStringList &args, int i)
{
    const QString text = arg(args, i);
    bool ok = false;
    const int year = text.left(4).toInt(&ok);
    // Only a six-character text whose first four characters form a number is range-checked, so a
    // year of 1899 is refused there. Any other shape passes through unchanged.
    if (text.size() == 6 && ok && (year < kFirstYear || year > kLastYear))
        throw Refusal(QStringLiteral("会计期间[%1]超出范围,应在%2年至%3年之间!").arg(text).arg(kFirstYear).arg(kLastYear));
    return text;
}

RowSet none()
{
    return RowSet();
}

// The operator a call acts for: the engine's own; an argument naming
// anyone else is refused, so a caller cannot borrow another's rights.
QString actingOperator(const StockEngine &e, const QStringList &args, int i)
{
    const QString named = arg(args, i);
    const QString own = e.operatorId().trimmed();
    // Without an engine operator, the named argument is used as given, even when it is empty.
    if (own.isEmpty()) return named;
    // The comparison ignores case, and the engine's own spelling is returned, so rights are
    // checked for the operator that was set.
    if (!named.isEmpty() && named.compare(own, Qt::CaseInsensitive) != 0)
        throw Refusal(QStringLiteral("只能以操作员[%1]的身份执行,不能代替操作员[%2]!").arg(own, named));
    return own;
}

using Bill = void (StockEngine::*)(const QString &, const QString &);

Handler bill(Bill method, const QString &name)
{
    return [method, name](StockEngine &e, const QStringList &a) {
        // With an engine operator, the operator argument becomes optional and one argument
        // suffices; otherwise both the bill number and the operator are required.
        requireArgs(a, e.operatorId().isEmpty() ? 2 : 1, name);
        (e.*method)(arg(a, 0), actingOperator(e, a, 1));
        return none();
    };
}

const std::map<QString, Handler> &handlers()
{
    // Built on first use and then shared by every engine. Names are stored lowercased, which makes
    // lookup case-insensitive and makes procedureNames report lowercase names in sorted order.
    static const std::map<QString, Handler> table = [] {
        std::map<QString, Handler> t;
        const auto add = [&t](const QString &name, Handler h) { t.emplace(name.toLower(), std::move(h)); };
        const auto addBill = [&](const QString &name, Bill m) { add(name, bill(m, name)); };
        addBill(QStringLiteral("Proc_AuditInStockBill"), &StockEngine::auditInStockBill);
        addBill(QStringLiteral("Proc_unAuditInStockBill"), &StockEngine::unAuditInStockBill);
        addBill(QStringLiteral("Proc_AuditStockOutBill"), &StockEngine::auditStockOutBill);
        addBill(QStringLiteral("Proc_unAuditOutStockBill"), &StockEngine::unAuditOutStockBill);
        addBill(QStringLiteral("Proc_AuditStockMove"), &StockEngine::auditStockMove);
        addBill(QStringLiteral("Proc_unAuditStockMove"), &StockEngine::unAuditStockMove);
        addBill(QStringLiteral("Proc_AuditInStockQum"), &StockEngine::auditInStockQum);
        addBill(QStringLiteral("Proc_unAuditStockQum"), &StockEngine::unAuditStockQum);
        addBill(QStringLiteral("Proc_AuditStockCheck"), &StockEngine::auditStockCheck);
        addBill(QStringLiteral("Proc_unAuditStockCheck"), &StockEngine::unAuditStockCheck);
        addBill(QStringLiteral("Proc_AuditStockReturn"), &StockEngine::auditStockReturn);
        addBill(QStringLiteral("Proc_unAuditStockReturn"), &StockEngine::unAuditStockReturn);
        addBill(QStringLiteral("Proc_AuditStockBack"), &StockEngine::auditStockBack);
        addBill(QStringLiteral("Proc_unAuditStockBack"), &StockEngine::unAuditStockBack);
        addBill(QStringLiteral("Proc_AuditQuote"), &StockEngine::auditQuote);
        addBill(QStringLiteral("Proc_unAuditQuote"), &StockEngine::unAuditQuote);
        add(QStringLiteral("Proc_MonthFoot"), [](StockEngine &e, const QStringList &a) {
            requireArgs(a, 2, QStringLiteral("Proc_MonthFoot"));
            // A second argument of 1 closes the period; any other integer runs a trial.
            e.monthFoot(periodArg(a, 0), intArg(a, 1) == 1, actingOperator(e, a, 2));
            return none();
        });
        add(QStringLiteral("Proc_UnMonthFoot"), [](StockEngine &e, const QStringList &a) {
            requireArgs(a, 1, QStringLiteral("Proc_UnMonthFoot"));
            e.unMonthFoot(periodArg(a, 0), actingOperator(e, a, 1));
            return none();
        });
        add(QStringLiteral("Proc_RefreshStockCheck"), [](StockEngine &e, const QStringList &a) {
            requireArgs(a, 1, QStringLiteral("Proc_RefreshStockCheck"));
            return e.refreshStockCheckBook(arg(a, 0), actingOperator(e, a, 1));
        });
        add(QStringLiteral("proc_ReCalc"), [](StockEngine &e, const QStringList &a) {
            requireArgs(a, 2, QStringLiteral("proc_ReCalc"));
            return e.reCalc(arg(a, 0), arg(a, 1), arg(a, 2));
        });
        add(QStringLiteral("Proc_RepairStock"), [](StockEngine &e, const QStringList &a) {
            requireArgs(a, 2, QStringLiteral("Proc_RepairStock"));
            // Mode and kind need only parse as integers; their meaning is left to repairStock.
            return e.repairStock(intArg(a, 0), intArg(a, 1));
        });
        add(QStringLiteral("Proc_GetGoodsPrice"), [](StockEngine &e, const QStringList &a) {
            requireArgs(a, 3, QStringLiteral("Proc_GetGoodsPrice"));
            RowSetBuilder b({QStringLiteral("Price")});
            b.add({e.goodsPrice(arg(a, 0), intArg(a, 1), arg(a, 2)).toVariant()});
            return b.take();
        });
        add(QStringLiteral("Proc_QueryStock"), [](StockEngine &e, const QStringList &a) {
            requireArgs(a, 2, QStringLiteral("Proc_QueryStock"));
            // An empty third argument parses to the default filter, and an optional fourth
            // argument of 1 hides zero positions.
            return e.queryStock(dateArg(a, 0), dateArg(a, 1), StockFilter::parse(arg(a, 2)),
                                a.size() > 3 && intArg(a, 3) == 1);
        });
        add(QStringLiteral("Proc_GoodsInoutSum"), [](StockEngine &e, const QStringList &a) {
            requireArgs(a, 2, QStringLiteral("Proc_GoodsInoutSum"));
            // When a fourth argument is given it must be an integer; only 1 selects directInOut.
            return e.goodsInoutSum(dateArg(a, 0), dateArg(a, 1), StockFilter::parse(arg(a, 2)),
                                   a.size() > 3 && intArg(a, 3) == 1);
        });
        add(QStringLiteral("Proc_QueryGoodsinout"), [](StockEngine &e, const QStringList &a) {
            requireArgs(a, 3, QStringLiteral("Proc_QueryGoodsinout"));
            return e.queryGoodsInout(arg(a, 0), dateArg(a, 1), dateArg(a, 2));
        });
        add(QStringLiteral("Procedure_DoRs_Stock_other"), [](StockEngine &e, const QStringList &a) {
            requireArgs(a, 5, QStringLiteral("Procedure_DoRs_Stock_other"));
            SoldLine line;
            line.recNo = arg(a, 0);
            line.dishCode = arg(a, 1);
            bool ok = false;
            line.qty = Decimal::fromString(arg(a, 2), &ok);
            if (!ok) throw Refusal(QStringLiteral("数量[%1]不正确!").arg(arg(a, 2)));
            line.storeRoom = arg(a, 3);
            // The date is range-checked first and taken as the start of its day; when the text is
            // a full ISO date time, the exact moment replaces that.
            line.date = dateArg(a, 4).startOfDay();
            const QDateTime exact = QDateTime::fromString(arg(a, 4), Qt::ISODate);
            if (exact.isValid()) line.date = exact;
            // The unit is a sixth argument that is not required, so an absent unit is empty.
            line.unit = arg(a, 5);
            return e.doRsStockOther(line);
        });
        // Takes no arguments and returns one Problem row per finding.
        add(QStringLiteral("Proc_CheckStock"), [](StockEngine &e, const QStringList &) {
            RowSetBuilder b({QStringLiteral("Problem")});
            for (const QString &p : e.invariantViolations()) b.add({p});
            return b.take();
        });
        return t;
    }();
    return table;
}

} // namespace

QStringList StockEngine::procedureNames()
{
    QStringList names;
    // Names come out in the map's key order.
    for (const auto &[name, handler] : handlers()) names << name;
    return names;
}

RowSet StockEngine::call(const QString &procedure, const QStringList &args)
{
    const auto &table = handlers();
    // Surrounding spaces and case are ignored, to match the lowercased keys.
    const auto it = table.find(procedure.trimmed().toLower());
    if (it == table.end()) throw Refusal(QStringLiteral("没有过程[%1]!").arg(procedure));
    RowSet result;
    // The handler runs inside db_.transaction, so argument parsing and its refusals happen within
    // the transaction as well.
    db_.transaction([&] { result = it->second(*this, args); });
    return result;
}

} // namespace storeroom
