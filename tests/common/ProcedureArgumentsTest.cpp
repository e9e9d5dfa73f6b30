// Arguments of the procedures called by name (storeroom-admin and the screens).
#include "StockEngine.h"
#include "TestDb.h"

using namespace storeroom;
using storeroom::test::TestDb;

namespace {

// Empty fixture; STOREROOM_ALL_BACKENDS below runs the test on every backend.
class ProcedureArgumentsTest : public test::BackendTest {};

TEST_P(ProcedureArgumentsTest, DatesOutsideTheCenturiesOfBooksAreRefused)
{
    TestDb t(backend());
    StockEngine engine(t.db());
    engine.setOperator(QStringLiteral("admin"));
    // Each case gives a procedure, its text arguments, and a fragment of the expected refusal
    // message. Dates from 1900-01-01 to 2100-12-31 are accepted, and dates outside that range are
    // refused whether written with dashes, slashes, as 21010101 or with a time. Periods written as
    // yyyymm, such as 999912 and 180001, are refused too.
    const struct {
        QString procedure;
        QStringList args;
        const char *refusal; // nullptr: accepted
    } cases[] = {
        {QStringLiteral("Proc_QueryStock"), {QStringLiteral("2026-01-01"), QStringLiteral("2026-01-31"), QString()}, nullptr},
        {QStringLiteral("Proc_QueryStock"), {QStringLiteral("1900-01-01"), QStringLiteral("2100-12-31"), QString()}, nullptr},
        {QStringLiteral("Proc_QueryStock"), {QStringLiteral("2026-01-01"), QStringLiteral("9999-12-31"), QString()}, "日期[9999-12-31]超出范围"},
        {QStringLiteral("Proc_QueryStock"), {QStringLiteral("1899-12-31"), QStringLiteral("2026-01-31"), QString()}, "日期[1899-12-31]超出范围"},
        {QStringLiteral("Proc_GoodsInoutSum"), {QStringLiteral("0001/01/01"), QStringLiteral("2026-01-31"), QString()}, "超出范围"},
        {QStringLiteral("Proc_QueryGoodsinout"), {QStringLiteral("A01"), QStringLiteral("2026-01-01"), QStringLiteral("21010101")}, "超出范围"},
        {QStringLiteral("Proc_QueryGoodsinout"), {QStringLiteral("A01"), QStringLiteral("2026-01-01"), QStringLiteral("3000-01-01T00:00:00")}, "超出范围"},
        {QStringLiteral("Proc_MonthFoot"), {QStringLiteral("999912"), QStringLiteral("0")}, "会计期间[999912]超出范围"},
        {QStringLiteral("Proc_UnMonthFoot"), {QStringLiteral("180001")}, "会计期间[180001]超出范围"},
    };
    for (const auto &c : cases) {
        // Names the procedure and its arguments in any failure inside this iteration.
        SCOPED_TRACE(c.procedure.toStdString() + " " + c.args.join(u' ').toStdString());
        try {
            // The call either returns or throws Refusal. Any other exception escapes the loop and
            // fails the test.
            engine.call(c.procedure, c.args);
            EXPECT_EQ(c.refusal, nullptr);
        } catch (const Refusal &e) {
            // ASSERT stops the test when a case meant to be accepted was refused, and prints the
            // refusal text.
            ASSERT_NE(c.refusal, nullptr) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.refusal))) << e.message().toStdString();
        }
    }
}

STOREROOM_ALL_BACKENDS(ProcedureArgumentsTest);

} // namespace
