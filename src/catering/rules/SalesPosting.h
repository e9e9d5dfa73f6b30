#pragma once

#include "Database.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

namespace storeroom {
class OutsideDatabase;

// Which sold lines of the point-of-sale database to list.
struct SoldLineFilter {
    enum class State {
        All,
        Posted,     // b_do_ok = 1
        Unposted,   // never tried
        Failed,     // tried, not posted
        NotPosted,  // unposted or failed: what a nightly run picks up
    };
    std::optional<QDate> from; // business date range, both ends included
    std::optional<QDate> to;
    QString dishCode;
    QString account; // Fno
    State state = State::All;
};

// What a posting attempt ended with; the texts are written onto the line.
// AlreadyPosted: issued, but a run beside this one marked the line posted
// first and counts it.
enum class PostingOutcome { Posted, NoRecipe, ShortOfStock, Failed, Unchanged, AlreadyPosted };

struct PostingTally {
    int posted = 0;
    int noRecipe = 0;
    int shortOfStock = 0;
    int failed = 0;
    int unchanged = 0; // results the procedure does not define: the line is left as it was
    int skipped = 0;   // already posted before this run (or by a run beside it)
    bool cancelled = false;
    void add(PostingOutcome outcome);
};

// Posts restaurant sales to stock: each sold line's recipe goods are issued
// from the store-room its outlet draws from, through the stock engine's sales
// procedure, and the outcome is written back onto the line. The engine books a
// sold line at most once, so a line whose write-back failed after its stock was
// issued is only marked posted by the next run, never issued again.
class SalesPosting {
public:
    SalesPosting(Database &store, OutsideDatabase &pos, const QString &operatorId);

    // The outcome texts written into rs_billdtl.rs_do_desc.
    static QString postedText();
    static QString noRecipeText();
    static QString shortOfStockText();

    // Sold lines of bills in state 0 or 3, ordered by account and dish, with
    // the columns of the posting window (rec_no, Fno, rs_cName, cod, Nm, Qtt,
    // dw, prc, Amt, Dat, Input_dat, Input_op, b_do_ok, rs_do_desc,
    // rs_do_date) and the outlet's store-room (store). Refuses when the
    // point-of-sale tables lack the columns the link adds.
    RowSet lines(const SoldLineFilter &filter);

    // One log line per sold line; progress(done, total) returning false stops
    // the run after the line in hand.
    using Log = std::function<void(const QString &)>;
    using Progress = std::function<bool(int, int)>;
    // Posts the given lines (rows of lines()) in their order, skipping those
    // already posted. Needs the posting right of the posting window; a run
    // refused for it (also midway) rewrites no line.
    PostingTally post(const RowSet &soldLines, const Log &log = {}, const Progress &progress = {});
    // The nightly run: every line of the period not yet posted.
    PostingTally postPeriod(const QDate &from, const QDate &to, const Log &log = {}, const Progress &progress = {});

    // The outcome a result of the sales procedure stands for.
    static PostingOutcome outcomeOf(const RowSet &result);

private:
    PostingOutcome postLine(const Row &line, int position, const Log &log);
    // False when the line was no longer unposted (another run marked it).
    bool writeOutcome(qlonglong recNo, PostingOutcome outcome);
    void writeFailure(qlonglong recNo, const QString &message);

    Database &store_;
    OutsideDatabase &pos_;
    QString operator_;
};

} // namespace storeroom
