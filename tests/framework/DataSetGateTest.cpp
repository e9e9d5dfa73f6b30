/*
 * Tests EditModeGate, which decides from the current edit mode whether a data set may insert,
 * edit, post or delete. The first test checks the three presets against each mode. The second
 * installs a strict gate on a real data set and shows that refused operations leave rows and state
 * untouched. The gate reads the mode through a callback, so the tests change a local variable
 * instead of rebuilding the gate.
 */
#include "DataSet.h"
#include "DataSetFixture.h"
#include "DataSetGate.h"

using namespace storeroom;
using storeroom::test::TestDb;

namespace {

using Op = DataSetOperation;

TEST(EditModeGateTest, EachPresetAllowsOnlyItsModes)
{
    enum Preset { Strict, Master, Detail };
    struct Case { Preset preset; Op op; QList<TEditModes> allowed; };
    // Each row lists the modes that permit the operation. EmBrowse appears in none, so each preset
    // refuses every operation while browsing.
    const Case cases[] = {
        {Strict, Op::Insert, {EmInsert}},
        {Strict, Op::Edit, {EmModify}},
        {Strict, Op::Post, {EmPost}},
        {Strict, Op::Delete, {EmModify}},
        {Master, Op::Insert, {EmModify, EmInsert}},
        {Master, Op::Edit, {EmModify, EmInsert}},
        {Master, Op::Post, {EmPost}},
        {Master, Op::Delete, {EmModify}},
        {Detail, Op::Insert, {EmModify, EmInsert}},
        {Detail, Op::Edit, {EmModify, EmInsert}},
        {Detail, Op::Post, {EmModify, EmInsert, EmPost}},
        {Detail, Op::Delete, {EmModify, EmInsert}},
    };
    TEditModes mode = EmBrowse;
    // Captures mode by reference, so each assignment in the loop below is what the gate sees.
    const auto source = [&mode] { return mode; };
    for (const Case &c : cases) {
        const EditModeGate gate = c.preset == Strict ? EditModeGate::strict(source)
                                : c.preset == Master ? EditModeGate::billMaster(source)
                                                     : EditModeGate::billDetail(source);
        for (TEditModes m : {EmModify, EmInsert, EmPost, EmBrowse}) {
            mode = m;
            EXPECT_EQ(gate.permits(c.op), c.allowed.contains(m))
                << "preset " << c.preset << " operation " << int(c.op) << " mode " << m;
        }
    }
}

class DataSetGateTest : public test::BackendTest {};

TEST_P(DataSetGateTest, ADataSetRefusesOperationsTheModeDoesNotAllow)
{
    TestDb t(backend(), TestDb::Content::Empty);
    test::fillLines(t.db());
    auto ds = test::openLines(t.db());
    TEditModes mode = EmBrowse;
    ds->setGate(EditModeGate::strict([&mode] { return mode; }));

    EXPECT_FALSE(ds->append());
    EXPECT_FALSE(ds->edit());
    // Setting a value would start an edit, so it is refused just like edit itself.
    EXPECT_FALSE(ds->setValue(QStringLiteral("Remark"), QStringLiteral("x"))) << "typing outside an edit command";
    EXPECT_FALSE(ds->deleteRow());
    EXPECT_EQ(ds->rowCount(), 3);
    EXPECT_EQ(ds->state(), DataSet::State::Browse);

    mode = EmInsert;
    ASSERT_TRUE(ds->append());
    ds->setValue(QStringLiteral("BillNo"), QStringLiteral("RK1"));
    ds->setValue(QStringLiteral("ItemNo"), 8);
    // Under the strict preset posting needs EmPost, so the row stays in Insert.
    EXPECT_FALSE(ds->post()) << "only saving posts";
    EXPECT_EQ(ds->state(), DataSet::State::Insert);
    mode = EmPost;
    EXPECT_TRUE(ds->post());

    mode = EmModify;
    // The posted row made four rows, so one deletion brings the count back to three.
    EXPECT_TRUE(ds->deleteRow());
    EXPECT_EQ(ds->rowCount(), 3);
    EXPECT_TRUE(ds->edit());
    EXPECT_TRUE(ds->setValue(QStringLiteral("Remark"), QStringLiteral("x")));
}

STOREROOM_ALL_BACKENDS(DataSetGateTest);

} // namespace
