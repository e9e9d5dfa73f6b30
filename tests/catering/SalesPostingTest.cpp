/*
 * Exercises `SalesPosting`, `PosLink` and `importPosDishes` in-process against a `PosFixture` on
 * every backend, plus a table test of how a procedure result maps to an outcome. A listing from
 * `lines` is handed to `post` or `postPeriod`, which issue stock in the store and write the
 * outcome text, flag and date back onto each rs_billdtl line. The progress callback is used to
 * stop runs, take rights away, or start a second run midway. The tests check the tallies, the
 * texts on the lines, and the movements per line, and finish with the stock engine's invariant
 * check.
 */
#include "DishImport.h"
#include "OutsideDatabase.h"
#include "PosFixture.h"
#include "PosLink.h"
#include "SalesPosting.h"

#include <QMap>

using namespace storeroom;
using namespace storeroom::test;

namespace {

// Status text the tests find on a sold line that no run has handled.
const QString kNotHandled = QStringLiteral("库存未处理");

// Builds a one-row result whose shared index maps lower-cased column names to positions, as a
// `Row` looks columns up.
RowSet procedureResult(const QStringList &columns, const QVariantList &values)
{
    RowSet r;
    r.columns = columns;
    auto index = std::make_shared<QHash<QString, int>>();
    for (int i = 0; i < columns.size(); ++i) index->insert(columns[i].toLower(), i);
    r.rows << Row(index, QVector<QVariant>(values.begin(), values.end()));
    return r;
}

// With two columns, f1 = 0 means no recipe whatever f0 holds, f0 > 0 means short of stock, a
// negative value or no row changes nothing, and a single column counts as posted.
TEST(SalesPostingRulesTest, ProcedureResultDecidesTheOutcome)
{
    const QStringList two{QStringLiteral("f0"), QStringLiteral("f1")};
    const struct {
        const char *name;
        RowSet result;
        PostingOutcome outcome;
    } cases[] = {
        {"one column", procedureResult({QStringLiteral("ok")}, {1}), PostingOutcome::Posted},
        {"issued", procedureResult(two, {0, 3}), PostingOutcome::Posted},
        {"no recipe", procedureResult(two, {0, 0}), PostingOutcome::NoRecipe},
        {"short of stock", procedureResult(two, {2, 3}), PostingOutcome::ShortOfStock},
        {"no recipe wins over a count", procedureResult(two, {1, 0}), PostingOutcome::NoRecipe},
        {"negative f0 left alone", procedureResult(two, {-1, 2}), PostingOutcome::Unchanged},
        {"negative f1 left alone", procedureResult(two, {0, -1}), PostingOutcome::Unchanged},
        {"no row left alone", RowSet{two, {}}, PostingOutcome::Unchanged},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SalesPosting::outcomeOf(c.result), c.outcome);
    }
}

class SalesPostingTest : public BackendTest {};

// M3 lines may go either way, because which ten of the fifteen get the 10 kg of C depends on
// posting order.
enum class Expect { Posted, NoRecipe, ShortOrPosted, Cancelled };

struct Sales {
    // Expected outcome and number of recipe lines, per record number.
    QMap<qlonglong, Expect> expect;
    QMap<qlonglong, int> recipeLines;
    // Sum of 0.2 × qty over the M1 lines expected to post.
    Decimal aUsed; // goods A the posted M1 lines consume
    int posted = 0, noRecipe = 0, shortDish = 0;
};

// 500 sold lines over ten days: cancelled bills (states 1 and 2), 15 portions
// of M3 for 10 kg of C, dishes without recipe, and M1/M2 in states 0 and 3.
Sales sellFiveHundred(PosFixture &f)
{
    Sales s;
    // All 500 inserts go into one transaction on the point-of-sale side.
    f.pos().exec(QStringLiteral("begin"));
    for (int i = 1; i <= 500; ++i) {
        // Days run from 2020-03-02 to 03-11 by i % 10, fifty lines each; i % 10 = 2 gives the 50
        // lines of 03-04.
        const QDate day = QDate(2020, 3, 2).addDays(i % 10);
        // Bill numbers cycle through F000–F036; F001 gets i = 1, 38, … 482, fourteen lines, of
        // which i = 75 is cancelled, leaving 13.
        const QString fno = QStringLiteral("F%1").arg(i % 37, 3, 10, QLatin1Char('0'));
        // Every 25th line is cancelled, 20 in all, alternating bill states 1 and 2; the listing
        // leaves them out.
        if (i % 25 == 0) {
            f.sell(i, fno, QStringLiteral("M1"), 1, day, (i / 25) % 2 ? 1 : 2);
            s.expect[i] = Expect::Cancelled;
        } else if (i % 33 == 0) {
            f.sell(i, fno, QStringLiteral("M3"), 1, day);
            s.expect[i] = Expect::ShortOrPosted;
            s.recipeLines[i] = 1;
            ++s.shortDish;
        } else if (i % 20 == 1 || i % 20 == 11) {
            f.sell(i, fno, i % 20 == 1 ? QStringLiteral("M4") : QStringLiteral("M5"), 2, day, i % 2 ? 0 : 3);
            s.expect[i] = Expect::NoRecipe;
            ++s.noRecipe;
        } else {
            // Quantities cycle 1–3, M1 on even i, and bill states 0 and 3 by i % 4.
            const int qty = i % 3 + 1;
            const bool m1 = i % 2 == 0;
            f.sell(i, fno, m1 ? QStringLiteral("M1") : QStringLiteral("M2"), qty, day, i % 4 < 2 ? 0 : 3);
            s.expect[i] = Expect::Posted;
            s.recipeLines[i] = m1 ? 2 : 1;
            if (m1) s.aUsed += Decimal::fromDouble(0.2 * qty);
            ++s.posted;
        }
    }
    f.pos().exec(QStringLiteral("commit"));
    return s;
}

TEST_P(SalesPostingTest, FiveHundredSoldLinesArePostedOnceWithTheirOutcomeTexts)
{
    PosFixture f(backend());
    menuAndStock(f);
    const Sales s = sellFiveHundred(f);
    SalesPosting posting(f.store(), f.pos(), QStringLiteral("admin"));
    QStringList log;
    // Ten of the fifteen M3 lines get C, so the posted count gains 10 and the short count loses
    // 10. The log has 480 entries, one per listed line.
    const PostingTally first = posting.post(posting.lines({}), [&](const QString &l) { log << l; });
    EXPECT_EQ(first.posted, s.posted + 10);
    EXPECT_EQ(first.noRecipe, s.noRecipe);
    EXPECT_EQ(first.shortOfStock, s.shortDish - 10);
    EXPECT_EQ(first.failed, 0);
    EXPECT_EQ(first.skipped, 0);
    EXPECT_EQ(log.size(), 500 - 20);
    EXPECT_TRUE(log.first().startsWith(QStringLiteral("记录号1处理..."))) << log.first().toStdString();

    const auto checkLines = [&] {
        int shortPosted = 0;
        for (auto it = s.expect.cbegin(); it != s.expect.cend(); ++it) {
            SCOPED_TRACE(it.key());
            const Row line = f.soldLine(it.key());
            const QString desc = line.text(QStringLiteral("rs_do_desc"));
            switch (it.value()) {
            case Expect::Posted:
                EXPECT_TRUE(line.flag(QStringLiteral("b_do_ok")));
                EXPECT_EQ(desc, SalesPosting::postedText());
                EXPECT_EQ(f.movementsOf(it.key()), s.recipeLines[it.key()]);
                break;
            case Expect::NoRecipe:
                EXPECT_FALSE(line.flag(QStringLiteral("b_do_ok")));
                EXPECT_EQ(desc, SalesPosting::noRecipeText());
                EXPECT_FALSE(line.isNull(QStringLiteral("rs_do_date")));
                EXPECT_EQ(f.movementsOf(it.key()), 0);
                break;
            case Expect::ShortOrPosted:
                if (line.flag(QStringLiteral("b_do_ok"))) {
                    ++shortPosted;
                    EXPECT_EQ(desc, SalesPosting::postedText());
                    EXPECT_EQ(f.movementsOf(it.key()), 1);
                } else {
                    EXPECT_EQ(desc, SalesPosting::shortOfStockText());
                    EXPECT_EQ(f.movementsOf(it.key()), 0);
                }
                break;
            case Expect::Cancelled:
                EXPECT_FALSE(line.flag(QStringLiteral("b_do_ok")));
                EXPECT_EQ(desc, kNotHandled);
                EXPECT_TRUE(line.isNull(QStringLiteral("rs_do_date")));
                EXPECT_EQ(f.movementsOf(it.key()), 0);
                break;
            }
        }
        EXPECT_EQ(shortPosted, 10);
        // Store-room 01 loses exactly the A of the posted M1 lines, and all 10 kg of C.
        EXPECT_EQ(f.stock().stockQty(QStringLiteral("01"), QStringLiteral("A")), Decimal::fromDouble(1000) - s.aUsed);
        EXPECT_EQ(f.stock().stockQty(QStringLiteral("01"), QStringLiteral("C")), Decimal());
        EXPECT_EQ(f.stock().engine().invariantViolations(), QStringList());
    };
    checkLines();

    // The second run skips what is posted and books nothing new.
    const int movements = f.store().scalar(QStringLiteral("select count(*) from GoodsInout")).toInt();
    // The second run passes over the posted lines and tries the failed ones again with the same
    // outcomes; the movement count stays put.
    const PostingTally second = posting.post(posting.lines({}));
    EXPECT_EQ(second.skipped, s.posted + 10);
    EXPECT_EQ(second.posted, 0);
    EXPECT_EQ(second.noRecipe, s.noRecipe);
    EXPECT_EQ(second.shortOfStock, s.shortDish - 10);
    EXPECT_EQ(f.store().scalar(QStringLiteral("select count(*) from GoodsInout")).toInt(), movements);
    checkLines();

    // The window's record filters.
    const struct {
        // Positional filter fields: the date range, dish code, bill number and state.
        const char *name;
        SoldLineFilter filter;
        int expected;
    } filters[] = {
        {"all but cancelled", {}, 480},
        {"posted", {std::nullopt, std::nullopt, {}, {}, SoldLineFilter::State::Posted}, s.posted + 10},
        {"failed", {std::nullopt, std::nullopt, {}, {}, SoldLineFilter::State::Failed}, s.noRecipe + s.shortDish - 10},
        {"never tried", {std::nullopt, std::nullopt, {}, {}, SoldLineFilter::State::Unposted}, 0},
        {"one dish", {std::nullopt, std::nullopt, QStringLiteral("M3"), {}, SoldLineFilter::State::All}, 15},
        {"one day", {QDate(2020, 3, 4), QDate(2020, 3, 4), {}, {}, SoldLineFilter::State::All}, 50},
        {"one account", {std::nullopt, std::nullopt, {}, QStringLiteral("F001"), SoldLineFilter::State::All}, 13},
    };
    // Nothing is "never tried", because every listed line got an outcome in the runs above.
    for (const auto &c : filters) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(posting.lines(c.filter).size(), c.expected);
    }
}

// A failing write-back is made by the point-of-sale database itself: a trigger
// refuses marking every fourth line posted, after the stock was issued.
void refuseWriteBack(OutsideDatabase &pos)
{
    // SQLite refuses in a trigger on updates of b_do_ok; PostgreSQL needs a plpgsql function
    // called by a row trigger.
    if (pos.dialect() == OutsideDialect::SQLite) {
        pos.exec(QStringLiteral("create trigger refuse_post before update of b_do_ok on rs_billdtl "
                                "when new.b_do_ok = 1 and new.recno % 4 = 0 begin select raise(abort, '餐饮数据库写入失败'); end"));
    } else {
        pos.exec(QStringLiteral("create function refuse_post() returns trigger language plpgsql as $$ begin "
                                "if new.b_do_ok = 1 and new.recno % 4 = 0 then raise exception '餐饮数据库写入失败'; end if; "
                                "return new; end $$"));
        pos.exec(QStringLiteral("create trigger refuse_post before update on rs_billdtl for each row execute function refuse_post()"));
    }
}

TEST_P(SalesPostingTest, RunStoppedMidwayAfterFailedWriteBacksIssuesEachLineOnce)
{
    PosFixture f(backend());
    menuAndStock(f);
    // Even i sells M1 at 2 portions, using 0.4 A per line.
    Decimal aUsed;
    for (int i = 1; i <= 60; ++i) {
        f.sell(i, QStringLiteral("F%1").arg(i, 3, 10, QLatin1Char('0')), i % 2 ? QStringLiteral("M2") : QStringLiteral("M1"), 2,
               QDate(2020, 3, 5));
        if (i % 2 == 0) aUsed += Decimal::fromDouble(0.4);
    }
    refuseWriteBack(f.pos());
    SalesPosting posting(f.store(), f.pos(), QStringLiteral("admin"));
    // The run is stopped after 40 lines, as a closed window or a killed job would.
    const PostingTally first = posting.postPeriod(QDate(2020, 3, 1), QDate(2020, 3, 31), {},
                                                  [](int done, int) { return done < 40; });
    // The callback returns false once 40 lines are done. Of records 1–40, the ten multiples of 4
    // fail their write-back and 30 post.
    EXPECT_TRUE(first.cancelled);
    EXPECT_EQ(first.failed, 10);
    EXPECT_EQ(first.posted, 30);
    for (int i = 1; i <= 60; ++i) {
        SCOPED_TRACE(i);
        const Row line = f.soldLine(i);
        const int recipe = i % 2 ? 1 : 2;
        // Lines past 40 are untouched: default text and no movement.
        if (i > 40) {
            EXPECT_EQ(line.text(QStringLiteral("rs_do_desc")), kNotHandled);
            EXPECT_EQ(f.movementsOf(i), 0);
        } else if (i % 4 == 0) {
            // Issued, but the point-of-sale line still says otherwise.
            EXPECT_FALSE(line.flag(QStringLiteral("b_do_ok")));
            // The refusal text from the trigger is kept on the line, although its stock was
            // issued.
            EXPECT_TRUE(line.text(QStringLiteral("rs_do_desc")).contains(QStringLiteral("餐饮数据库写入失败")));
            EXPECT_EQ(f.movementsOf(i), recipe);
        } else {
            EXPECT_TRUE(line.flag(QStringLiteral("b_do_ok")));
        }
    }
    // Lines whose write-back failed are listed as failed.
    SoldLineFilter failed;
    failed.state = SoldLineFilter::State::Failed;
    EXPECT_EQ(posting.lines(failed).size(), 10);

    // PostgreSQL's drop trigger must name its table.
    f.pos().exec(QStringLiteral("drop trigger refuse_post") + (backend() == Backend::PostgreSQL ? QStringLiteral(" on rs_billdtl") : QString()));
    // The second run posts the 20 untouched lines and the 10 failed ones. The movement counts
    // below show that the failed ones were not issued a second time.
    const PostingTally second = posting.postPeriod(QDate(2020, 3, 1), QDate(2020, 3, 31));
    EXPECT_EQ(second.posted, 30);
    EXPECT_EQ(second.failed, 0);
    for (int i = 1; i <= 60; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(f.soldLine(i).flag(QStringLiteral("b_do_ok")));
        EXPECT_EQ(f.soldLine(i).text(QStringLiteral("rs_do_desc")), SalesPosting::postedText());
        EXPECT_EQ(f.movementsOf(i), i % 2 ? 1 : 2);
    }
    EXPECT_EQ(f.stock().stockQty(QStringLiteral("01"), QStringLiteral("A")), Decimal::fromDouble(1000) - aUsed);
    // 30 M2 lines × 2 × 0.5 B = 30 taken from 02.
    EXPECT_EQ(f.stock().stockQty(QStringLiteral("02"), QStringLiteral("B")), Decimal::fromDouble(1000 - 30 * 1.0));
    EXPECT_EQ(f.stock().engine().invariantViolations(), QStringList());
}

TEST_P(SalesPostingTest, FailuresAreWrittenOntoTheLineAndRightsAreChecked)
{
    PosFixture f(backend());
    menuAndStock(f);
    // O3 is added without a store-room.
    f.addOutlet(QStringLiteral("O3"), QStringLiteral("酒吧"));
    f.addCategory(QStringLiteral("T3"), QStringLiteral("酒水"), QStringLiteral("O3"));
    f.addPosDish(QStringLiteral("W1"), QStringLiteral("红酒"), QStringLiteral("T3"));
    f.addRecipe(QStringLiteral("W1"), {{QStringLiteral("A"), 1}});
    f.sell(1, QStringLiteral("F1"), QStringLiteral("W1"), 1, QDate(2020, 3, 5));  // outlet without a store-room
    f.sell(2, QStringLiteral("F1"), QStringLiteral("M1"), 1, QDate(2019, 12, 5)); // before the system was put into use
    SalesPosting posting(f.store(), f.pos(), QStringLiteral("admin"));
    QStringList log;
    const PostingTally t = posting.post(posting.lines({}), [&](const QString &l) { log << l; });
    EXPECT_EQ(t.failed, 2);
    EXPECT_TRUE(f.soldLine(1).text(QStringLiteral("rs_do_desc")).contains(QStringLiteral("没有对应仓库")));
    // The failure text replaces the default and the attempt is dated.
    EXPECT_FALSE(f.soldLine(2).text(QStringLiteral("rs_do_desc")).isEmpty());
    EXPECT_NE(f.soldLine(2).text(QStringLiteral("rs_do_desc")), kNotHandled);
    EXPECT_FALSE(f.soldLine(2).isNull(QStringLiteral("rs_do_date")));
    // A failure's log line starts with the record number in this form.
    EXPECT_TRUE(log.value(0).startsWith(QStringLiteral("记录号: 1 ")));
    EXPECT_EQ(f.stock().engine().invariantViolations(), QStringList());

    // The clerk may open bills but not post sales.
    SalesPosting asClerk(f.store(), f.pos(), QStringLiteral("clerk"));
    // The clerk is refused with a `Refusal` before any line is posted.
    try {
        asClerk.post(posting.lines({}));
        FAIL() << "posted without the right";
    } catch (const Refusal &e) {
        EXPECT_EQ(e.message(), QStringLiteral("操作员[clerk]没有过帐的权限!"));
    }
}

TEST_P(SalesPostingTest, LinkAddsItsColumnsOnceAndMapsOutletsToKnownStoreRooms)
{
    PosFixture f(backend(), false);
    // The first call adds five columns; the second finds them present and adds none.
    EXPECT_EQ(PosLink::ensureColumns(f.pos()).size(), 5);
    EXPECT_TRUE(PosLink::ensureColumns(f.pos()).isEmpty());
    f.sell(1, QStringLiteral("F1"), QStringLiteral("M1"), 1, QDate(2020, 3, 5));
    const Row line = f.soldLine(1);
    // A new line gets the default text and an unset flag.
    EXPECT_EQ(line.text(QStringLiteral("rs_do_desc")), kNotHandled);
    EXPECT_FALSE(line.flag(QStringLiteral("b_do_ok")));

    f.addOutlet(QStringLiteral("O1"), QStringLiteral("中餐厅"));
    // An unknown store-room code is refused.
    EXPECT_EQ(refusalOf([&] { PosLink::mapOutlet(f.store(), f.pos(), QStringLiteral("O1"), QStringLiteral("X9")); }),
              QStringLiteral("仓库编号:X9不存在,请检查!"));
    PosLink::mapOutlet(f.store(), f.pos(), QStringLiteral("O1"), QStringLiteral("01"));
    RowSet outlets = PosLink::outlets(f.pos());
    ASSERT_EQ(outlets.size(), 1);
    EXPECT_EQ(outlets[0].text(QStringLiteral("linkdeptid")), QStringLiteral("01"));
    // The mapping stores the store-room's name next to its code.
    EXPECT_EQ(outlets[0].text(QStringLiteral("linkdeptname")), QStringLiteral("仓库01"));
    // An empty code clears both columns to null.
    PosLink::mapOutlet(f.store(), f.pos(), QStringLiteral("O1"), QString());
    outlets = PosLink::outlets(f.pos());
    EXPECT_TRUE(outlets[0].isNull(QStringLiteral("linkdeptid")));
    EXPECT_TRUE(outlets[0].isNull(QStringLiteral("linkdeptname")));

    // Without the stored connection settings, opening the link is refused.
    f.store().exec(QStringLiteral("delete from rs_interface"));
    EXPECT_EQ(refusalOf([&] { PosLink::open(f.store()); }), QStringLiteral("与餐饮系统连接参数没有设置好!"));
}

TEST_P(SalesPostingTest, ImportingDishesTwiceKeepsOneDishPerCode)
{
    PosFixture f(backend());
    // An empty point-of-sale menu is refused.
    EXPECT_EQ(refusalOf([&] { importPosDishes(f.store(), f.pos(), QDateTime(QDate(2020, 3, 1), QTime(9, 0))); }),
              QStringLiteral("餐饮系统没有菜单数据!"));
    f.addOutlet(QStringLiteral("O1"), QStringLiteral("中餐厅"));
    f.addCategory(QStringLiteral("T1"), QStringLiteral("热菜"), QStringLiteral("O1"));
    f.addPosDish(QStringLiteral("M1"), QStringLiteral("青椒肉丝"), QStringLiteral("T1"), 38, 14);
    // m2 matches M2 case-insensitively, so the import updates it rather than adding a new dish.
    f.addPosDish(QStringLiteral("m2"), QStringLiteral("红烧排骨"), QStringLiteral("T1"), 68, 26);
    // M2 is already in the dish list (codes compare without letter case), with its recipe.
    f.addRecipe(QStringLiteral("M2"), {{QStringLiteral("A"), 0.5}});
    QStringList seen;
    // The callback sees note1 as the outlet name, reached through the dish's category.
    DishImportResult r = importPosDishes(f.store(), f.pos(), QDateTime(QDate(2020, 3, 1), QTime(9, 0)),
                                         [&](int, int, const Row &dish) { if (dish.size() > 0) seen << dish.text(QStringLiteral("note1")); });
    EXPECT_EQ(r.added, 1);
    EXPECT_EQ(r.updated, 1);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("中餐厅"), QStringLiteral("中餐厅")}));
    // After the rename, both dishes are updated and none is added, leaving two entries in the dish
    // list.
    f.pos().exec(QStringLiteral("update rs_menus set rsname = '红烧小排', price = 72 where cod = 'm2'"));
    r = importPosDishes(f.store(), f.pos(), QDateTime(QDate(2020, 3, 2), QTime(9, 0)));
    EXPECT_EQ(r.added, 0);
    EXPECT_EQ(r.updated, 2);
    EXPECT_EQ(f.store().scalar(QStringLiteral("select count(*) from FMenu")).toInt(), 2);
    const auto m2 = f.store().selectOne(QStringLiteral("select BillNo, FName, Price, CostPrice from FMenu where lower(fMenuId) = 'm2'"));
    ASSERT_TRUE(m2);
    EXPECT_EQ(m2->text(QStringLiteral("BillNo")), QStringLiteral("CDM2"));
    EXPECT_EQ(m2->text(QStringLiteral("FName")), QStringLiteral("红烧小排"));
    EXPECT_EQ(m2->decimal(QStringLiteral("Price")).rounded(2), Decimal(72));
    // The update leaves the existing recipe line of CDM2 in place.
    EXPECT_EQ(f.store().scalar(QStringLiteral("select count(*) from FMenuDtl where BillNo = 'CDM2'")).toInt(), 1);
    const auto m1 = f.store().selectOne(QStringLiteral("select FName, FUnit, CostPrice from FMenu where fMenuId = 'M1'"));
    ASSERT_TRUE(m1);
    EXPECT_EQ(m1->text(QStringLiteral("FUnit")), QStringLiteral("份"));
    // The cost price comes from the point-of-sale dcost column, here 14.
    EXPECT_EQ(m1->decimal(QStringLiteral("CostPrice")).rounded(2), Decimal(14));
}

// The sold unit names the portion, and the portion the recipe quantity.
TEST_P(SalesPostingTest, EachPortionIssuesItsOwnQuantity)
{
    PosFixture f(backend());
    menuAndStock(f);
    f.addPosDish(QStringLiteral("P1"), QStringLiteral("水煮鱼"), QStringLiteral("T1"));
    // An empty recipe first, so that the lines below get all three portion quantities.
    f.addRecipe(QStringLiteral("P1"), {});
    f.addRecipeLine(QStringLiteral("P1"), QStringLiteral("A"), 0.2, 0.3, 0.5);
    f.addRecipeLine(QStringLiteral("P1"), QStringLiteral("B"), 0.1, 0.15, 0.2);
    // No large portion; B goes into the small one only.
    f.addPosDish(QStringLiteral("P2"), QStringLiteral("干锅鸡"), QStringLiteral("T1"));
    f.addRecipe(QStringLiteral("P2"), {});
    // P2 has no large portion, and B appears only in its small one.
    f.addRecipeLine(QStringLiteral("P2"), QStringLiteral("A"), 0.2, 0.3, 0);
    f.addRecipeLine(QStringLiteral("P2"), QStringLiteral("B"), 0.1, 0, 0);

    // Example: 大份 sold 3 times issues 3 × 0.5 = 1.5 A and 3 × 0.2 = 0.6 B.
    const struct {
        const char *name;
        const char *dish;
        const char *unit;
        double qty;
        double a, b, c; // issued
        const char *failure;
    } cases[] = {
        {"small by 例", "P1", "例", 2, 0.4, 0.2, 0, nullptr},
        {"small by 小份", "P1", "小份", 1, 0.2, 0.1, 0, nullptr},
        {"the dish's own unit", "P1", "份", 1, 0.2, 0.1, 0, nullptr},
        {"medium", "P1", "中", 2, 0.6, 0.3, 0, nullptr},
        {"medium by 中份", "P1", "中份", 1, 0.3, 0.15, 0, nullptr},
        {"large", "P1", "大", 1, 0.5, 0.2, 0, nullptr},
        {"large by 大份", "P1", "大份", 3, 1.5, 0.6, 0, nullptr},
        {"a goods only in another portion is not issued", "P2", "中", 1, 0.3, 0, 0, nullptr},
        {"a portion the card leaves out", "P2", "大份", 1, 0, 0, 0, "菜式[P2]的成本卡没有定义大份的用量,无法出库."},
    };
    qlonglong recNo = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case sells a new line and posts it on its own.
        f.sell(++recNo, QStringLiteral("F1"), QLatin1String(c.dish), c.qty, QDate(2020, 3, 5), 0, QString::fromUtf8(c.unit));
        SalesPosting posting(f.store(), f.pos(), QStringLiteral("admin"));
        SoldLineFilter one;
        // The earlier lines are posted by now, so this listing holds just the new line.
        one.state = SoldLineFilter::State::NotPosted;
        const PostingTally t = posting.post(posting.lines(one));
        const Row line = f.soldLine(recNo);
        // A portion the card leaves out fails with its text, and nothing is issued.
        if (c.failure) {
            EXPECT_EQ(t.failed, 1);
            EXPECT_FALSE(line.flag(QStringLiteral("b_do_ok")));
            EXPECT_EQ(line.text(QStringLiteral("rs_do_desc")), QString::fromUtf8(c.failure));
            EXPECT_EQ(f.movementsOf(recNo), 0);
            continue;
        }
        EXPECT_EQ(t.posted, 1);
        EXPECT_EQ(line.text(QStringLiteral("rs_do_desc")), SalesPosting::postedText());
        EXPECT_EQ(f.issued(recNo, QStringLiteral("A")), Decimal::fromDouble(c.a));
        EXPECT_EQ(f.issued(recNo, QStringLiteral("B")), Decimal::fromDouble(c.b));
        EXPECT_EQ(f.issued(recNo, QStringLiteral("C")), Decimal::fromDouble(c.c));
    }
    EXPECT_EQ(f.stock().engine().invariantViolations(), QStringList());
}

// Seasoning costed by amount has no goods: it is on the card, not in stock.
TEST_P(SalesPostingTest, SeasoningLinesWithoutGoodsAreNotIssued)
{
    PosFixture f(backend());
    menuAndStock(f);
    f.addPosDish(QStringLiteral("S1"), QStringLiteral("红烧肉"), QStringLiteral("T1"));
    // S1 has one A line plus a seasoning line; S2 has only the seasoning line.
    f.addRecipe(QStringLiteral("S1"), {{QStringLiteral("A"), 0.5}});
    f.addRecipeLine(QStringLiteral("S1"), QString(), 0, 0, 0);
    f.addPosDish(QStringLiteral("S2"), QStringLiteral("凉拌"), QStringLiteral("T1"));
    f.addRecipe(QStringLiteral("S2"), {});
    f.addRecipeLine(QStringLiteral("S2"), QString(), 0, 0, 0);
    f.sell(1, QStringLiteral("F1"), QStringLiteral("S1"), 2, QDate(2020, 3, 5));
    f.sell(2, QStringLiteral("F1"), QStringLiteral("S2"), 1, QDate(2020, 3, 5));
    SalesPosting posting(f.store(), f.pos(), QStringLiteral("admin"));
    const PostingTally t = posting.post(posting.lines({}));
    EXPECT_EQ(t.posted, 1);
    EXPECT_EQ(t.shortOfStock, 0);
    EXPECT_EQ(f.soldLine(1).text(QStringLiteral("rs_do_desc")), SalesPosting::postedText());
    EXPECT_EQ(f.movementsOf(1), 1);
    // Two portions × 0.5 A; the seasoning line adds no movement.
    EXPECT_EQ(f.issued(1, QStringLiteral("A")), Decimal(1));
    // Seasoning alone names no goods to issue.
    EXPECT_EQ(t.noRecipe, 1);
    // A recipe made only of seasoning is treated as having no recipe.
    EXPECT_EQ(f.soldLine(2).text(QStringLiteral("rs_do_desc")), SalesPosting::noRecipeText());
}

TEST_P(SalesPostingTest, ThePostingRightOfThePostingWindowIsEnough)
{
    PosFixture f(backend());
    menuAndStock(f);
    // chef holds only these rights on TFmQueryRsMx, none on TFmRsSet.
    f.addOperator(QStringLiteral("chef"), 1 | 2048);
    for (int i = 1; i <= 3; ++i) f.sell(i, QStringLiteral("F1"), QStringLiteral("M1"), 1, QDate(2020, 3, 5));
    SalesPosting posting(f.store(), f.pos(), QStringLiteral("chef"));
    const PostingTally t = posting.post(posting.lines({}));
    EXPECT_EQ(t.posted, 3);
    EXPECT_EQ(t.failed, 0);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(f.soldLine(i).text(QStringLiteral("rs_do_desc")), SalesPosting::postedText());
}

// The right taken away during a run stops it; the lines not yet done keep
// their status text.
TEST_P(SalesPostingTest, ARunRefusedForTheRightRewritesNoLine)
{
    PosFixture f(backend());
    menuAndStock(f);
    f.addOperator(QStringLiteral("chef"), 1 | 2048);
    for (int i = 1; i <= 3; ++i) f.sell(i, QStringLiteral("F1"), QStringLiteral("M1"), 1, QDate(2020, 3, 5));
    SalesPosting posting(f.store(), f.pos(), QStringLiteral("chef"));
    const RowSet lines = posting.lines({});
    // After the first line, chef's rights are deleted; the check before the next line refuses and
    // ends the run.
    EXPECT_EQ(refusalOf([&] {
                  posting.post(lines, {}, [&](int done, int) {
                      if (done == 1) f.store().exec(QStringLiteral("delete from UserPriv where Userid = 'chef'"));
                      return true;
                  });
              }),
              QStringLiteral("操作员[chef]没有过帐的权限!"));
    EXPECT_EQ(f.soldLine(1).text(QStringLiteral("rs_do_desc")), SalesPosting::postedText());
    for (int i = 2; i <= 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(f.soldLine(i).text(QStringLiteral("rs_do_desc")), kNotHandled);
        EXPECT_TRUE(f.soldLine(i).isNull(QStringLiteral("rs_do_date")));
        EXPECT_EQ(f.movementsOf(i), 0);
    }
}

// Run B starts while run A is at its third line, both from the same listing:
// each line is counted by the run that issued it.
TEST_P(SalesPostingTest, ParallelRunsCountOnlyWhatEachPosted)
{
    PosFixture f(backend());
    menuAndStock(f);
    const int lines = 8;
    for (int i = 1; i <= lines; ++i) f.sell(i, QStringLiteral("F1"), i % 2 ? QStringLiteral("M1") : QStringLiteral("M2"), 1, QDate(2020, 3, 5));
    SalesPosting a(f.store(), f.pos(), QStringLiteral("admin"));
    SalesPosting b(f.store(), f.pos(), QStringLiteral("admin"));
    const RowSet listA = a.lines({});
    // Both runs list all eight lines before either posts anything.
    const RowSet listB = b.lines({});
    PostingTally tb;
    const PostingTally ta = a.post(listA, {}, [&](int done, int) {
        // Run B posts the six lines A has not reached; A then skips them, so A skips 6, B skips 2,
        // and together they skip 8.
        if (done == 2) tb = b.post(listB);
        return true;
    });
    EXPECT_EQ(ta.posted, 2);
    EXPECT_EQ(tb.posted, lines - 2);
    EXPECT_EQ(ta.posted + tb.posted, lines);
    EXPECT_EQ(ta.skipped + tb.skipped, lines);
    for (int i = 1; i <= lines; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(f.soldLine(i).text(QStringLiteral("rs_do_desc")), SalesPosting::postedText());
        // In this test odd lines sell M1 and carry two movements.
        EXPECT_EQ(f.movementsOf(i), i % 2 ? 2 : 1);
    }
}

TEST_P(SalesPostingTest, AnOutletMapsOnlyToAStoreRoom)
{
    PosFixture f(backend());
    f.addOutlet(QStringLiteral("O1"), QStringLiteral("中餐厅"));
    // 03 is a department that keeps no stock.
    EXPECT_EQ(refusalOf([&] { PosLink::mapOutlet(f.store(), f.pos(), QStringLiteral("O1"), QStringLiteral("03")); }),
              QStringLiteral("部门[03]仓库03不是仓库,餐厅消费点只能对应仓库!"));
    // The refused mapping leaves the outlet unmapped.
    EXPECT_TRUE(PosLink::outlets(f.pos())[0].isNull(QStringLiteral("linkdeptid")));
}

TEST_P(SalesPostingTest, TablesWithoutTheLinkColumnsSayWhereToSetThemUp)
{
    PosFixture f(backend(), false);
    f.sell(1, QStringLiteral("F1"), QStringLiteral("M1"), 1, QDate(2020, 3, 5));
    SalesPosting posting(f.store(), f.pos(), QStringLiteral("admin"));
    // Listing without the link columns is refused with a message naming the missing column and
    // where to set the link up.
    const QString message = refusalOf([&] { posting.lines({}); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("餐饮系统数据库还没有设置好与本系统的接口"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("rs_billdtl.b_do_ok"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("餐饮接口 → 连接餐饮系统参数设置"))) << message.toStdString();
    PosLink::ensureColumns(f.pos());
    // Once the columns are added, the same object lists the line.
    EXPECT_EQ(posting.lines({}).size(), 1);
}

// Instantiates every test above for each backend.
STOREROOM_ALL_BACKENDS(SalesPostingTest);

} // namespace
