#pragma once

#include "Analysis.h"

#include <QVariantList>

namespace storeroom::analysis {

// A statement with its bound values, written in the order they appear.
struct Sql {
    QString text;
    QVariantList params;
    Sql &add(const QString &fragment, const QVariantList &values = {})
    {
        text += fragment;
        params += values;
        return *this;
    }
};

// Refuses a missing or reversed date range.
void requireDates(const AnalysisFilter &f);
// [from, to + 1 day) as bound values.
QVariantList dayRange(const AnalysisFilter &f);

// Conditions appended as " and ..." with bound values; letter case ignored.
void matchCode(Sql &sql, const QString &column, const CodeMatch &match);
void matchText(Sql &sql, const QString &column, const QString &value);
void matchGoods(Sql &sql, const QString &column, const QStringList &goods);
void matchContains(Database &db, Sql &sql, const QString &column, const QString &text);

// "with fl as (...)": the audited bill lines of the chosen kinds between the
// dates in one shape — kind (a FlowKind), BillNo, FDate, InoutId, StoreId
// (the store-room that issues or books), DestId (who receives), ProvNo,
// EmpNo, Maker, Qid, Goodsid, Unit, Qty, Price, Amount — returns negated.
// atCost takes issues, transfers and returns from the journal at cost;
// issueKind narrows stock-out bills to one kind (0: all), transferKind is
// the journal side of transfers at cost (25 issuing, 5 receiving).
void flowLines(Sql &sql, const AnalysisFilter &f, unsigned flows, bool atCost, int issueKind = 0,
               int transferKind = 25);
// The lines of flowLines() summed once for all pages of an analysis: a
// temporary table (kTable, "analysis_flow_sums") of kind, InoutId, StoreId,
// DestId, ProvNo, EmpNo, Qid, Goodsid, Unit and FDay (the day), with the line
// count n and the sums Qty and Amount. Only the `keys` are filled and
// grouped by; the other columns stay null. Every page then groups a few
// thousand sums instead of reading and sorting each line again. Dropped
// when this goes.
class FlowSums {
public:
    static const QString kTable;
    static const QStringList kAllKeys; // every column but FDay
    FlowSums(Database &db, const AnalysisFilter &f, unsigned flows, bool atCost, int issueKind = 0, int transferKind = 25,
             const QStringList &keys = kAllKeys);
    ~FlowSums();
    FlowSums(const FlowSums &) = delete;
    FlowSums &operator=(const FlowSums &) = delete;

private:
    Database &db_;
};

// SQL expression giving the caption of column `kindColumn`.
QString flowCaptionSql(const QString &kindColumn);

// "left join Mainkinds <alias> on <alias>.KindId = substr(<goodsKind>, 1, level)".
QString levelJoin(const QString &alias, const QString &goodsKindColumn, int level);
// The day of a date-time column as a date.
QString dayOf(const Database &db, const QString &column);

// Runs the statement and names its columns as given (by position): numbers
// become exact decimals, dates date-times, whatever the backend returned.
RowSet rows(Database &db, const Sql &sql, const QStringList &columns);

// Amount and price decimals of the account set.
struct Places {
    int amount = 2;
    int price = 4;
};
Places places(Database &db);

} // namespace storeroom::analysis
