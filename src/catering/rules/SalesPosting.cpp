/*
 * Posts restaurant sold lines to stock one at a time and writes each result back onto the line in
 * rs_billdtl. lines() builds a filtered query over rs_billdtl joined to dishes, categories and
 * outlets. post() walks such rows and hands each unposted one to postLine, which calls
 * StockEngine::doRsStockOther and turns its result into a PostingOutcome through outcomeOf.
 * postLine then records that outcome with writeOutcome or, on an error, writeFailure. The sales
 * right is checked before the run and again after any refusal, so a withdrawn right ends the run
 * by throwing out of post(). Each write-back is guarded by b_do_ok = 0, so a line already marked
 * posted is never rewritten.
 */
#include "SalesPosting.h"

#include "OutsideDatabase.h"
#include "PosLink.h"
#include "StockEngine.h"

namespace storeroom {
namespace {

// Failure messages are cut to this length so they fit rs_do_desc varchar(800).
constexpr int kOutcomeTextLength = 800; // rs_billdtl.rs_do_desc

} // namespace

void PostingTally::add(PostingOutcome outcome)
{
    // AlreadyPosted is counted as skipped, alongside lines that were already posted when the run
    // began.
    switch (outcome) {
    case PostingOutcome::Posted: ++posted; break;
    case PostingOutcome::NoRecipe: ++noRecipe; break;
    case PostingOutcome::ShortOfStock: ++shortOfStock; break;
    case PostingOutcome::Failed: ++failed; break;
    case PostingOutcome::Unchanged: ++unchanged; break;
    case PostingOutcome::AlreadyPosted: ++skipped; break;
    }
}

SalesPosting::SalesPosting(Database &store, OutsideDatabase &pos, const QString &operatorId)
    : store_(store), pos_(pos), operator_(operatorId.trimmed())
{
}

QString SalesPosting::postedText()
{
    return QStringLiteral("已经出库.");
}

QString SalesPosting::noRecipeText()
{
    return QStringLiteral("没有定义其组成材料,无法出库.");
}

QString SalesPosting::shortOfStockText()
{
    return QStringLiteral("出库失败,请检查库存是否足够");
}

RowSet SalesPosting::lines(const SoldLineFilter &filter)
{
    // Refuses before querying when the link columns are missing, since the select reads b_do_ok,
    // rs_do_desc and rs_do_date.
    PosLink::requireColumns(pos_);
    QString where;
    QVariantList params;
    // The date range is half-open on the day after `to`. With from = to = one day, rows from that
    // day's 00:00 up to, but not including, the next day's 00:00 match.
    if (filter.from) {
        where += QStringLiteral(" and r1.sysdat >= ?");
        params << filter.from->startOfDay();
    }
    if (filter.to) {
        where += QStringLiteral(" and r1.sysdat < ?");
        params << filter.to->addDays(1).startOfDay();
    }
    // A blank dish code or account means no restriction on it.
    if (!filter.dishCode.trimmed().isEmpty()) {
        where += QStringLiteral(" and r1.cod = ?");
        params << filter.dishCode.trimmed();
    }
    if (!filter.account.trimmed().isEmpty()) {
        where += QStringLiteral(" and r1.Fno = ?");
        params << filter.account.trimmed();
    }
    // Unposted and Failed are told apart by rs_do_date, which every write-back sets. A line that
    // was tried but not posted therefore has a date while b_do_ok stays 0.
    switch (filter.state) {
    case SoldLineFilter::State::All: break;
    case SoldLineFilter::State::Posted: where += QStringLiteral(" and r1.b_do_ok = 1"); break;
    case SoldLineFilter::State::Unposted: where += QStringLiteral(" and r1.b_do_ok = 0 and r1.rs_do_date is null"); break;
    case SoldLineFilter::State::Failed: where += QStringLiteral(" and r1.b_do_ok = 0 and r1.rs_do_date is not null"); break;
    case SoldLineFilter::State::NotPosted: where += QStringLiteral(" and r1.b_do_ok = 0"); break;
    }
    // Only fixed fragments go into %1; the filter values are bound through the ? placeholders. The
    // left joins leave store null when the dish, its category or the outlet mapping is missing.
    return pos_.select(
        QStringLiteral("select r1.recno rec_no, r1.Fno, r3.rmnmae rs_cName, r1.cod, r2.rsname Nm, r1.qty Qtt, r1.unit dw, "
                       "r1.price prc, r1.amount Amt, r1.sysdat Dat, r1.fdate Input_dat, r1.op1 Input_op, r1.b_do_ok, "
                       "r1.rs_do_desc, r1.rs_do_date, r4.linkdeptid store from rs_billdtl r1 "
                       "left join rs_menus r2 on r1.cod = r2.cod left join rs_menustype r3 on r2.rmid = r3.rmid "
                       "left join rs_depart r4 on r3.deptid = r4.deptid "
                       "where r1.billStat in (0, 3)%1 order by r1.Fno, r1.cod, r1.recno")
            .arg(where),
        params);
}

// A single-column result counts as posted. Otherwise the first row's first two values decide the
// outcome, in this order. (0,3) is Posted; (2,0) is NoRecipe, because the zero second value is
// tested before the first; (2,3) is ShortOfStock; (-1,3) is Unchanged.
PostingOutcome SalesPosting::outcomeOf(const RowSet &result)
{
    if (result.columns.size() == 1) return PostingOutcome::Posted;
    if (result.isEmpty() || result.columns.size() < 2) return PostingOutcome::Unchanged;
    const qlonglong f0 = result[0].value(0).toLongLong();
    const qlonglong f1 = result[0].value(1).toLongLong();
    if (f0 == 0 && f1 > 0) return PostingOutcome::Posted;
    if (f1 == 0) return PostingOutcome::NoRecipe;
    if (f0 > 0) return PostingOutcome::ShortOfStock;
    return PostingOutcome::Unchanged;
}

PostingTally SalesPosting::post(const RowSet &soldLines, const Log &log, const Progress &progress)
{
    // Checked before any line, so an operator without the right leaves every line untouched.
    StockEngine::requireSalesRight(store_, operator_);
    PostingTally tally;
    const int total = soldLines.size();
    for (int i = 0; i < total; ++i) {
        const Row &line = soldLines[i];
        // The flag is read from the listed row, which may be stale. A line posted since the
        // listing was taken is caught by writeOutcome's guard and reported as AlreadyPosted.
        if (line.flag(QStringLiteral("b_do_ok"))) {
            ++tally.skipped;
        } else {
            tally.add(postLine(line, i + 1, log));
        }
        // Progress is called after each line. Returning false stops the run only while lines
        // remain, so false on the last of 5 lines does not set cancelled.
        if (progress && !progress(i + 1, total) && i + 1 < total) {
            tally.cancelled = true;
            break;
        }
    }
    return tally;
}

PostingTally SalesPosting::postPeriod(const QDate &from, const QDate &to, const Log &log, const Progress &progress)
{
    SoldLineFilter filter;
    filter.from = from;
    filter.to = to;
    filter.state = SoldLineFilter::State::NotPosted;
    // The right is checked here before lines() runs its query; post() checks it again.
    StockEngine::requireSalesRight(store_, operator_);
    return post(lines(filter), log, progress);
}

PostingOutcome SalesPosting::postLine(const Row &line, int position, const Log &log)
{
    // Read before the try block so the outer catch can still write the failure onto this record.
    const qlonglong recNo = line.integer(QStringLiteral("rec_no"));
    try {
        // A fresh engine is made for each line, with the run's operator.
        StockEngine engine(store_);
        engine.setOperator(operator_);
        SoldLine sold;
        sold.recNo = QString::number(recNo);
        sold.dishCode = line.text(QStringLiteral("cod")).trimmed();
        sold.qty = line.decimal(QStringLiteral("Qtt"));
        // Empty when the dish's outlet has no store-room mapped; the catch below reports that
        // case.
        sold.storeRoom = line.text(QStringLiteral("store")).trimmed();
        sold.date = line.dateTime(QStringLiteral("Dat"));
        sold.unit = line.text(QStringLiteral("dw"));
        PostingOutcome outcome;
        try {
            outcome = outcomeOf(engine.doRsStockOther(sold));
        } catch (const Refusal &e) {
            // The engine names an empty store-room "[]": say what is missing instead.
            if (sold.storeRoom.isEmpty() && !sold.dishCode.isEmpty())
                throw Refusal(QStringLiteral("菜式[%1]所属餐厅没有对应仓库,请先设置餐厅消费点与仓库对应关系! (%2)")
                                  .arg(sold.dishCode, e.message()));
            // Any other refusal is rethrown unchanged and handled by the outer catch as a failed
            // line.
            throw;
        }
        // The run that turns the line posted counts it; the engine issues it once.
        if (outcome != PostingOutcome::Unchanged && !writeOutcome(recNo, outcome) && outcome == PostingOutcome::Posted)
            outcome = PostingOutcome::AlreadyPosted;
        // AlreadyPosted logs the posted text. Unchanged logs a note that the result was not
        // recognised, and nothing is written back for it.
        if (log) {
            const QString text = outcome == PostingOutcome::Posted || outcome == PostingOutcome::AlreadyPosted ? postedText()
                : outcome == PostingOutcome::NoRecipe             ? noRecipeText()
                : outcome == PostingOutcome::ShortOfStock         ? shortOfStockText()
                                                                  : QStringLiteral("结果无法识别,未作处理.");
            log(QStringLiteral("记录号%1处理...%2").arg(position).arg(text));
        }
        return outcome;
    } catch (const StoreroomError &e) {
        // A right withdrawn during the run stops it: the refusal is the
        // operator's, not the line's.
        if (dynamic_cast<const Refusal *>(&e)) StockEngine::requireSalesRight(store_, operator_);
        // Stays empty when the failure was written back.
        QString note;
        try {
            // writeFailure can throw too. Catching it here means the original error is still
            // logged and the run moves on to the next line.
            writeFailure(recNo, e.message());
        } catch (const StoreroomError &w) {
            // The line stays as it was; the next run tries it again.
            note = QStringLiteral(" (过帐描述无法写回: %1)").arg(w.message());
        }
        if (log) log(QStringLiteral("记录号: %1 %2%3").arg(position).arg(e.message(), note));
        return PostingOutcome::Failed;
    }
}

// Only an unposted line changes: a posted one is never marked otherwise.
bool SalesPosting::writeOutcome(qlonglong recNo, PostingOutcome outcome)
{
    // The time expression comes from the connection and is spliced into the statement text, not
    // bound. Each update returns true only when a row changed.
    const QString now = pos_.currentTime();
    switch (outcome) {
    case PostingOutcome::Posted:
    case PostingOutcome::AlreadyPosted:
        return pos_.exec(QStringLiteral("update rs_billdtl set b_do_ok = 1, rs_do_desc = ?, rs_do_date = %1 where recno = ? and b_do_ok = 0")
                             .arg(now),
                         {postedText(), recNo}) > 0;
    case PostingOutcome::NoRecipe:
    case PostingOutcome::ShortOfStock:
        // These outcomes set the text and date but leave b_do_ok at 0. The line then lists as
        // Failed, and a NotPosted run picks it up again.
        return pos_.exec(QStringLiteral("update rs_billdtl set rs_do_desc = ?, rs_do_date = %1 where recno = ? and b_do_ok = 0").arg(now),
                         {outcome == PostingOutcome::NoRecipe ? noRecipeText() : shortOfStockText(), recNo}) > 0;
    case PostingOutcome::Failed:
    // Failed lines are written by writeFailure; Unchanged writes nothing.
    case PostingOutcome::Unchanged:
        return false;
    }
    return false;
}

void SalesPosting::writeFailure(qlonglong recNo, const QString &message)
{
    // Uses the same b_do_ok = 0 guard, so an error never overwrites a line that is already posted.
    pos_.exec(QStringLiteral("update rs_billdtl set rs_do_desc = ?, rs_do_date = %1 where recno = ? and b_do_ok = 0").arg(pos_.currentTime()),
              {message.left(kOutcomeTextLength), recNo});
}

} // namespace storeroom
