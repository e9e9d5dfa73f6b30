/*
 * Builds the SQL that the analyses share and turns its results into typed rows. Statements grow
 * through Sql::add, which keeps text and bound values in step, so fragments must be appended in
 * the order their placeholders appear. flowParts writes one select per chosen bill kind in a
 * common fifteen-column shape. flowLines wraps those selects in a common table expression, while
 * FlowSums groups them into the temporary table the pages read as analysis_flow_sums, so a
 * FlowSums object must outlive every query on that table. rows() converts each value by the name
 * the caller gives its column, and places() reads the decimal places of the account set.
 */
#include "AnalysisSql.h"

#include "StockRows.h"

#include <algorithm>

namespace storeroom::analysis {

// Equal dates are allowed and cover a single day.
void requireDates(const AnalysisFilter &f)
{
    if (!f.from.isValid() || !f.to.isValid()) throw Refusal(QStringLiteral("请输入查询的开始日期和结束日期!"));
    if (f.to < f.from) throw Refusal(QStringLiteral("查询的结束日期不能小于开始日期"));
}

QVariantList dayRange(const AnalysisFilter &f)
{
    // The range is half-open: the upper bound is midnight after the last day, so lines at any time
    // of that day count. With from equal to to, the range is exactly one day.
    return {f.from.startOfDay(), f.to.addDays(1).startOfDay()};
}

void matchCode(Sql &sql, const QString &column, const CodeMatch &match)
{
    // An unset match adds nothing and leaves the query unnarrowed.
    if (!match.isSet()) return;
    // With prefix set, the trimmed code goes through SqlDialect::escapeLike before the trailing %
    // is added, and the statement declares backslash as the escape character, so the code is
    // matched as a literal start of the column. Both sides are lower-cased, so case is ignored.
    if (match.prefix)
        sql.add(QStringLiteral(" and lower(%1) like lower(?) escape '\\'").arg(column),
                {SqlDialect::escapeLike(match.code.trimmed()) + u'%'});
    else
        sql.add(QStringLiteral(" and lower(%1) = lower(?)").arg(column), {match.code.trimmed()});
}

void matchText(Sql &sql, const QString &column, const QString &value)
{
    // A blank value adds no condition; otherwise the trimmed text is compared ignoring case.
    if (!value.trimmed().isEmpty()) sql.add(QStringLiteral(" and lower(%1) = lower(?)").arg(column), {value.trimmed()});
}

// One lower(?) placeholder per code keeps the values bound rather than spliced into the text; an
// empty list adds no condition at all.
void matchGoods(Sql &sql, const QString &column, const QStringList &goods)
{
    if (goods.isEmpty()) return;
    QStringList marks;
    QVariantList values;
    for (const QString &code : goods) {
        marks << QStringLiteral("lower(?)");
        values << code.trimmed();
    }
    sql.add(QStringLiteral(" and lower(%1) in (%2)").arg(column, marks.join(u',')), values);
}

void matchContains(Database &db, Sql &sql, const QString &column, const QString &text)
{
    if (text.trimmed().isEmpty()) return;
    // The operator comes from the dialect, so the contains test ignores case on either backend;
    // the text is escaped and wrapped in % on both sides.
    sql.add(QStringLiteral(" and %1 %2 ? escape '\\'").arg(column, db.dialect().likeNoCase()),
            {u'%' + SqlDialect::escapeLike(text.trimmed()) + u'%'});
}

namespace {

// The bill-price lines of one bill kind: header h, lines d.
void billPart(Sql &sql, const AnalysisFilter &f, const QString &select, const QString &master, const QString &detail,
              const QString &extra = {}, const QVariantList &extraValues = {})
{
    // The headers of the dates, then their lines by the key's prefix
    // (EXPLAIN QUERY PLAN: "SCAN h", "SEARCH d USING INDEX
    // sqlite_autoindex_..._1 (BillNo=?)"). SQLite otherwise scanned every
    // line of every bill and looked up its header: 0.13 s instead of 0.01 s
    // for a month of 400,000 receipt lines, twice as long for the year.
    sql.add(QStringLiteral("select %1 from %2 h cross join %3 d "
                           "where d.BillNo = h.BillNo and h.bTrans = 1 and h.FDate >= ? and h.FDate < ?")
                .arg(select, master, detail),
            dayRange(f));
    // An empty extra appends nothing; extraValues must match the placeholders in extra one for
    // one.
    sql.add(extra, extraValues);
}

// The journal lines of one bill kind at cost: movement m, header h.
void costPart(Sql &sql, const AnalysisFilter &f, const QString &select, const QString &master, int inoutId)
{
    // From the bills to their movements: a scan of the (few) headers and a
    // probe of ix_GoodsInout_bill per bill (EXPLAIN QUERY PLAN: "SCAN h",
    // "SEARCH m USING INDEX ix_GoodsInout_bill (pBillNo=? AND billkind=?)").
    // Led by the date, SQLite read every movement of the dates once per
    // bill kind; "cross join" keeps the headers outside on SQLite, while
    // PostgreSQL still orders the join by its statistics.
    sql.add(QStringLiteral("select %1 from %2 h cross join GoodsInout m "
                           "where m.pBillNo = h.BillNo and m.billkind = '%2' and m.Fdate >= ? and m.Fdate < ? and h.bTrans = 1")
                .arg(select, master),
            dayRange(f));
    // Zero reads every journal kind of the bill. The journal's billkind holds the header table's
    // name, which the select above compares against.
    if (inoutId) sql.add(QStringLiteral(" and m.inoutid = ?"), {inoutId});
}

// The column order every part must produce. flowLines and FlowSums name the CTE columns with this
// list, so a part listing its columns in another order shifts values into the wrong columns.
const QString kFlowColumns = QStringLiteral("kind, BillNo, FDate, InoutId, StoreId, DestId, ProvNo, EmpNo, Maker, Qid, "
                                            "Goodsid, Unit, Qty, Price, Amount");

// One select of kFlowColumns per chosen bill kind.
QVector<Sql> flowParts(const AnalysisFilter &f, unsigned flows, bool atCost, int issueKind, int transferKind)
{
    // Typed nulls keep each column's type the same in every branch of the unions these parts feed.
    const QString none = QStringLiteral("cast(null as varchar(20))");
    const QString noQid = QStringLiteral("cast(null as integer)");
    QVector<Sql> parts;
    // Returns a reference to the newest part. Each reference is used only before the next call,
    // since appending may move the vector's elements.
    auto next = [&]() -> Sql & {
        parts.append(Sql{});
        return parts.last();
    };
    // The first literal of each select is the kind number that later queries test, such as kind in
    // (1, 4) for issues and transfers. Returns to suppliers (16) and from departments (32) negate
    // quantity and amount, so they net against issues when summed.
    if (flows & FlowIssue) {
        Sql &sql = next();
        // At cost, the lines come from the GoodsInout journal with its cost price and amount,
        // narrowed by the journal kind issueKind. At bill prices, the header's inoutkind is
        // narrowed instead. In both cases 0 skips the narrowing.
        if (atCost) {
            costPart(sql, f, QStringLiteral("1, h.BillNo, h.FDate, m.inoutid, h.Deptid, h.AccDeptid, %1, h.EmpNo, h.Creater, %2, "
                                            "m.Goodsid, m.Unit, m.Qty, m.CostPrice, m.costAmt").arg(none, noQid),
                     QStringLiteral("StockOut"), issueKind);
        } else {
            billPart(sql, f, QStringLiteral("1, h.BillNo, h.FDate, h.inoutkind, h.Deptid, h.AccDeptid, %1, h.EmpNo, h.Creater, %2, "
                                            "d.Goodsid, d.Unit, d.Qty, d.Price, d.Amount").arg(none, noQid),
                     QStringLiteral("StockOut"), QStringLiteral("StockOutDtl"),
                     issueKind ? QStringLiteral(" and h.inoutkind = ?") : QString(),
                     issueKind ? QVariantList{issueKind} : QVariantList{});
        }
    }
    // Receipts have no journal branch: they are always read at bill prices, with the booking
    // department as both StoreId and DestId.
    if (flows & FlowReceipt) {
        Sql &sql = next();
        billPart(sql, f, QStringLiteral("2, h.BillNo, h.FDate, h.InoutId, h.Deptid, h.Deptid, h.ProvNo, h.Accepter, h.Creater, %1, "
                                        "d.Goodsid, d.Unit, d.Qty, d.Price, d.Amount").arg(noQid),
                 QStringLiteral("StockIn"), QStringLiteral("StockInDtl"));
    }
    // Transfers at cost read the journal side given by transferKind; at bill prices they carry the
    // fixed InoutId 25.
    if (flows & FlowTransfer) {
        Sql &sql = next();
        if (atCost)
            costPart(sql, f, QStringLiteral("4, h.BillNo, h.FDate, m.inoutid, h.OutDeptId, h.InDeptid, %1, h.EmpNo, h.Creater, %2, "
                                            "m.Goodsid, m.Unit, m.Qty, m.CostPrice, m.costAmt").arg(none, noQid),
                     QStringLiteral("StockMove"), transferKind);
        else
            billPart(sql, f, QStringLiteral("4, h.BillNo, h.FDate, 25, h.OutDeptId, h.InDeptid, %1, h.EmpNo, h.Creater, %2, "
                                            "d.Goodsid, d.Unit, d.Qty, d.Price, d.Amount").arg(none, noQid),
                     QStringLiteral("StockMove"), QStringLiteral("StockMoveDtl"));
    }
    // Direct issues are always read at bill prices and are the only kind that fills Qid.
    if (flows & FlowDirect) {
        Sql &sql = next();
        billPart(sql, f, QStringLiteral("8, h.BillNo, h.FDate, h.InoutId, h.qDeptid, h.Deptid, h.ProvNo, h.recEmpNo, h.Creater, h.Qid, "
                                        "d.Goodsid, d.Unit, d.Qty, d.Price, d.Amount"),
                 QStringLiteral("StockQum"), QStringLiteral("StockQumDtl"));
    }
    // Returns to suppliers keep the supplier and the bill's employee; at cost they read the fixed
    // journal kind 32.
    if (flows & FlowSupplierReturn) {
        Sql &sql = next();
        if (atCost)
            costPart(sql, f, QStringLiteral("16, h.BillNo, h.FDate, m.inoutid, h.Deptid, h.Deptid, h.ProvNo, h.EmpNo, h.Creater, %1, "
                                            "m.Goodsid, m.Unit, -m.Qty, m.CostPrice, -m.costAmt").arg(noQid),
                     QStringLiteral("StockReturn"), 32);
        else
            billPart(sql, f, QStringLiteral("16, h.BillNo, h.FDate, h.inoutkind, h.Deptid, h.Deptid, h.ProvNo, h.EmpNo, h.Creater, %1, "
                                            "d.Goodsid, d.Unit, -d.Qty, d.Price, -d.Amount").arg(noQid),
                     QStringLiteral("StockReturn"), QStringLiteral("StockReturnDtl"));
    }
    // Department returns put the returning department (backdeptid) in DestId and the accepter in
    // EmpNo; at cost they read the fixed journal kind 8.
    if (flows & FlowDeptReturn) {
        Sql &sql = next();
        if (atCost)
            costPart(sql, f, QStringLiteral("32, h.BillNo, h.FDate, m.inoutid, h.Deptid, h.backdeptid, %1, h.Accepter, h.Creater, %2, "
                                            "m.Goodsid, m.Unit, -m.Qty, m.CostPrice, -m.costAmt").arg(none, noQid),
                     QStringLiteral("StockBack"), 8);
        else
            billPart(sql, f, QStringLiteral("32, h.BillNo, h.FDate, h.inoutid, h.Deptid, h.backdeptid, %1, h.Accepter, h.Creater, %2, "
                                            "d.Goodsid, d.Unit, -d.Qty, d.Price, -d.Amount").arg(none, noQid),
                     QStringLiteral("StockBack"), QStringLiteral("StockBackDtl"));
    }
    // Parts come out in the fixed order issue, receipt, transfer, direct, supplier return,
    // department return. Unset bits give no part, so zero flows give an empty vector.
    return parts;
}

} // namespace

// Writes only the "with fl (...) as (...)" prefix; the caller appends the select that reads fl.
// The parts' values join sql.params in the same order as their text.
void flowLines(Sql &sql, const AnalysisFilter &f, unsigned flows, bool atCost, int issueKind, int transferKind)
{
    const QVector<Sql> parts = flowParts(f, flows, atCost, issueKind, transferKind);
    sql.add(QStringLiteral("with fl (%1) as (").arg(kFlowColumns));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i) sql.add(QStringLiteral(" union all "));
        sql.add(parts[i].text, parts[i].params);
    }
    // dbinfo serves only as a source for the always-false select, so a query on fl still compiles
    // and returns no rows.
    if (parts.isEmpty()) // no kind: an empty set of the same shape
        sql.add(QStringLiteral("select 0, %1, %2, 0, %1, %1, %1, %1, %1, %3, %1, %1, 0, 0, 0 from dbinfo where 1 = 0")
                    .arg(QStringLiteral("cast(null as varchar(20))"), QStringLiteral("cast(null as date)"),
                         QStringLiteral("cast(null as integer)")));
    sql.add(QStringLiteral(") "));
}

// A single fixed name is used on each connection. Building a FlowSums drops any table left by
// another one, so only one can be in use at a time.
const QString FlowSums::kTable = QStringLiteral("analysis_flow_sums");

// FDay is not listed, so a FlowSums built with the default keys sums over the whole date range
// rather than per day.
const QStringList FlowSums::kAllKeys{QStringLiteral("kind"),    QStringLiteral("InoutId"), QStringLiteral("StoreId"),
                                     QStringLiteral("DestId"),  QStringLiteral("ProvNo"),  QStringLiteral("EmpNo"),
                                     QStringLiteral("Qid"),     QStringLiteral("Goodsid"), QStringLiteral("Unit")};

FlowSums::FlowSums(Database &db, const AnalysisFilter &f, unsigned flows, bool atCost, int issueKind, int transferKind,
                   const QStringList &keys)
    : db_(db)
{
    // Drops any table left from an earlier run on the same connection before creating it afresh.
    db_.exec(QStringLiteral("drop table if exists %1").arg(kTable));
    // FDay is a date on PostgreSQL but ten-character text on SQLite, matching what dayOf produces
    // there.
    db_.exec(QStringLiteral("create temporary table %1 (kind integer, InoutId integer, StoreId varchar(20), DestId varchar(20), "
                            "ProvNo varchar(20), EmpNo varchar(20), Qid integer, Goodsid varchar(20), Unit varchar(10), "
                            "FDay %2, n integer, Qty numeric, Amount numeric)")
                 .arg(kTable, db.isPostgres() ? QStringLiteral("date") : QStringLiteral("varchar(10)")));
    // Every key widens the rows SQLite sorts to group them: the columns no
    // page of the analysis reads stay empty.
    QStringList columns, values, groups;
    // Every column is written in the insert, key or not. Only keys also join the group by list, as
    // their expression, which for FDay is the dayOf expression.
    for (const QString &column : kAllKeys + QStringList{QStringLiteral("FDay")}) {
        columns << column;
        if (!keys.contains(column)) {
            // Typed: the parts' nulls meet in a union before the insert.
            const bool number = column == QLatin1String("kind") || column == QLatin1String("InoutId")
                                || column == QLatin1String("Qid");
            values << (number ? QStringLiteral("cast(null as integer)")
                              : column == QLatin1String("FDay") ? QStringLiteral("cast(null as date)")
                                                               : QStringLiteral("cast(null as varchar(20))"));
            continue;
        }
        values << (column == QLatin1String("FDay") ? dayOf(db, QStringLiteral("FDate")) : column);
        groups << values.last();
    }
    // Each bill kind is grouped on its own: SQLite sorts four smaller sets
    // instead of one of every line (1.8 s to 1.2 s over 1,000,000 lines).
    const QVector<Sql> parts = flowParts(f, flows, atCost, issueKind, transferKind);
    // With no flows the table exists but stays empty, so the pages simply return no rows.
    if (parts.isEmpty()) return;
    Sql sql;
    // With two parts the statement reads: insert into analysis_flow_sums (...) with p0 (...) as
    // (...), p1 (...) as (...) select ... from p0 group by ... union all select ... from p1 group
    // by .... The parts' placeholders stay in order because the parts come before the selects,
    // which bind nothing.
    sql.add(QStringLiteral("insert into %1 (%2, n, Qty, Amount) with ").arg(kTable, columns.join(QStringLiteral(", "))));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        sql.add(QStringLiteral("%1p%2 (%3) as (").arg(i ? QStringLiteral(", ") : QString()).arg(i).arg(kFlowColumns));
        sql.add(parts[i].text, parts[i].params);
        sql.add(QStringLiteral(")"));
    }
    // With no keys there is no group by. Each part then yields exactly one row, even over no
    // lines, with n = 0 and null sums.
    const QString groupBy = groups.isEmpty() ? QString() : QStringLiteral(" group by ") + groups.join(QStringLiteral(", "));
    for (qsizetype i = 0; i < parts.size(); ++i)
        sql.add(QStringLiteral("%1 select %2, count(*), sum(Qty), sum(Amount) from p%3%4")
                    .arg(i ? QStringLiteral(" union all") : QString(), values.join(QStringLiteral(", ")))
                    .arg(i)
                    .arg(groupBy));
    db_.exec(sql.text, sql.params);
}

FlowSums::~FlowSums()
{
    try {
        // A throwing destructor would end the program during stack unwinding, so any failure is
        // swallowed.
        db_.exec(QStringLiteral("drop table if exists %1").arg(kTable));
    } catch (...) { // a lost connection took the table with it
    }
}

// Only a single kind has a caption; a combination of bits or any other value gives an empty
// string.
QString flowCaption(unsigned kind)
{
    switch (kind) {
    case FlowIssue: return QStringLiteral("领用");
    case FlowReceipt: return QStringLiteral("入库");
    case FlowTransfer: return QStringLiteral("调拨");
    case FlowDirect: return QStringLiteral("直拨");
    case FlowSupplierReturn: return QStringLiteral("退货");
    case FlowDeptReturn: return QStringLiteral("退回");
    default: return {};
    }
}

QString flowCaptionSql(const QString &kindColumn)
{
    // Builds "case x when 1 then '...' ...". A value outside the six kinds falls through to SQL
    // null, since there is no else.
    QString sql = QStringLiteral("case %1").arg(kindColumn);
    for (unsigned k : {FlowIssue, FlowReceipt, FlowTransfer, FlowDirect, FlowSupplierReturn, FlowDeptReturn})
        sql += QStringLiteral(" when %1 then '%2'").arg(k).arg(flowCaption(k));
    return sql + QStringLiteral(" end");
}

QString levelJoin(const QString &alias, const QString &goodsKindColumn, int level)
{
    // The level is clamped into 2..6, so an unset or zero level joins on the first two characters.
    // For example, level 4 and goods kind 010203 join kind 0102.
    const int l = std::clamp(level, 2, 6);
    return QStringLiteral(" left join Mainkinds %1 on %1.KindId = substr(%2, 1, %3) ").arg(alias, goodsKindColumn).arg(l);
}

QString dayOf(const Database &db, const QString &column)
{
    // SQLite holds date-times as "yyyy-MM-dd HH:mm:ss.zzz" text (Database
    // writes them so): the day is the first ten characters, which costs a
    // third of date() over a year of lines.
    return db.isPostgres() ? QStringLiteral("cast(%1 as date)").arg(column) : QStringLiteral("substr(%1, 1, 10)").arg(column);
}

namespace {

enum class ColumnType { Text, Number, Count, Date };

// Chooses each result column's conversion from its name alone. iCount is a count, and FDate and
// FDay are dates. Names ending in qty, amt, amount or price, plus the two stock limits, are
// decimals, and all else is text. So naming a page column costAmt or SumAmt makes it a decimal.
ColumnType typeOf(const QString &column)
{
    const QString c = column.toLower();
    if (c == QLatin1String("icount")) return ColumnType::Count;
    if (c == QLatin1String("fdate") || c == QLatin1String("fday")) return ColumnType::Date;
    for (const char *end : {"qty", "amt", "amount", "price"})
        if (c.endsWith(QLatin1String(end))) return ColumnType::Number;
    if (c == QLatin1String("maxstock") || c == QLatin1String("minstock")) return ColumnType::Number;
    return ColumnType::Text;
}

// "yyyy-MM-dd[ HH:mm:ss[.zzz]]" read by position: QDateTime::fromString
// costs more than the query itself on big pages.
QDateTime quickDateTime(const QVariant &v)
{
    // Values that are not text, such as dates returned by PostgreSQL, go straight to
    // variantToDateTime.
    if (v.typeId() != QMetaType::QString) return variantToDateTime(v);
    const QString t = v.toString();
    // Reads len digits starting at position from. A missing or non-digit character clears ok and
    // gives 0, which then makes the whole parse fall back.
    auto num = [&t](int from, int len, bool &ok) {
        int n = 0;
        for (int i = from; i < from + len; ++i) {
            if (i >= t.size() || !t[i].isDigit()) {
                ok = false;
                return 0;
            }
            n = n * 10 + t[i].digitValue();
        }
        return n;
    };
    // Expects dashes at positions 4 and 7. A time is read only when at least 19 characters are
    // present, and milliseconds only from 23.
    bool ok = t.size() >= 10 && t[4] == u'-' && t[7] == u'-';
    const QDate d(num(0, 4, ok), num(5, 2, ok), num(8, 2, ok));
    QTime time(0, 0);
    if (ok && t.size() >= 19) {
        time = QTime(num(11, 2, ok), num(14, 2, ok), num(17, 2, ok), t.size() >= 23 ? num(20, 3, ok) : 0);
    }
    // Anything the positional reading rejects, including impossible days or times, goes through
    // variantToDateTime instead.
    if (!ok || !d.isValid() || !time.isValid()) return variantToDateTime(v);
    return QDateTime(d, time);
}

} // namespace

RowSet rows(Database &db, const Sql &sql, const QStringList &columns)
{
    // Columns are matched by position, so the names must follow the order of the select list.
    const RowSet raw = db.select(sql.text, sql.params);
    QVector<ColumnType> types;
    for (const QString &c : columns) types << typeOf(c);
    RowSetBuilder out(columns);
    for (const Row &r : raw) {
        QVector<QVariant> values;
        values.reserve(columns.size());
        for (int i = 0; i < columns.size(); ++i) {
            const QVariant v = r.value(i);
            switch (types[i]) {
            case ColumnType::Number:
                // Decimals are rounded to four places; nulls stay null.
                values << (v.isNull() ? QVariant() : Decimal::fromVariant(v).rounded(4).toVariant());
                break;
            case ColumnType::Count:
                // Counts become 64-bit integers, null included.
                values << QVariant(v.toLongLong());
                break;
            case ColumnType::Date:
                values << (v.isNull() ? QVariant() : QVariant(quickDateTime(v)));
                break;
            default:
                // Null text becomes an empty string, so text columns never hold null.
                values << (v.isNull() ? QVariant(QString()) : QVariant(v.toString()));
            }
        }
        out.add(values);
    }
    return out.take();
}

Places places(Database &db)
{
    Places p;
    // With no sysSetting row, the Places defaults stay: two places for amounts and four for
    // prices.
    if (const auto row = db.selectOne(QStringLiteral("select pointlen, pointlen2 from sysSetting"))) {
        // Values are clamped into 0..4: a stored 6 gives 4, and a negative value gives 0.
        p.amount = std::clamp(int(row->integer(QStringLiteral("pointlen"))), 0, 4);
        p.price = std::clamp(int(row->integer(QStringLiteral("pointlen2"))), 0, 4);
    }
    return p;
}

} // namespace storeroom::analysis
