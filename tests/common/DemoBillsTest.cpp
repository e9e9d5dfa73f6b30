#include "DemoBills.h"
#include "StockEngine.h"
#include "TestDb.h"

#include <gtest/gtest.h>

using namespace storeroom;
using namespace storeroom::test;

namespace {

class DemoBillsTest : public BackendTest {};

// The demo day of bills must leave the books as the engine keeps them:
// every kind present, stock equal to the journal, nothing to repair.
TEST_P(DemoBillsTest, ADayOfBillsKeepsTheBooksTrue)
{
    TestDb t(backend(), TestDb::Content::Demo);
    DemoBills::create(t.db(), QDateTime::currentDateTime());
    for (const char *table : {"StockIn", "StockOut", "StockMove", "StockQum", "StockReturn", "StockBack", "StockCheck", "PurChase"})
        EXPECT_GT(t->scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toInt(), 0) << table;
    EXPECT_GT(t->scalar(QStringLiteral("select count(*) from StockIn where bTrans = 1")).toInt(), 0);
    EXPECT_GT(t->scalar(QStringLiteral("select count(*) from GoodsStock")).toInt(), 0);
    // Head totals are the sums of their lines.
    EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from StockIn s where round(GoodsAmt, 2) <> "
                                       "(select round(sum(Amount), 2) from StockInDtl d where d.BillNo = s.BillNo)")).toInt(), 0);
    StockEngine engine(t.db());
    EXPECT_TRUE(engine.call(QStringLiteral("Proc_CheckStock"), {}).isEmpty());
    for (int kind : {0, 1, 2}) EXPECT_TRUE(engine.repairStock(0, kind).isEmpty()) << kind;
    EXPECT_EQ(t->scalar(QStringLiteral("select bStart from sysSetting")).toInt(), 1);
}

STOREROOM_ALL_BACKENDS(DemoBillsTest);

} // namespace
