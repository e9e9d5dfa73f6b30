/*
 * Tests the bill-query screens (modules 401 to 408) and the master-data queries (410 to 412) over
 * the demo bills on each backend. start() registers the query forms, logs in with the bill
 * modules, grants each query module rights 2047 and creates the demo bills on 10 June 2024 at
 * 8:00. query() opens a form, lets a lambda fill its filter widgets, triggers ActQueryData and
 * reads the key column of AdsQueryData, then closes the window. The expected lists come from
 * direct SQL through bills(), and both sides are sorted unless keepOrder is set.
 */
#include "BillQueryForms.h"
#include "BillWindowTest.h"
#include "DemoBills.h"
#include "MasterQueryForms.h"
#include "QueryForms.h"
#include "StockInForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMdiArea>
#include <QRadioButton>

#include <functional>

using namespace storeroom;
using namespace storeroom::test;

namespace {

// The stock-in, stock-out, StockQum, transfer, stock-check, return, StockBack and purchase
// queries, in that module order: 401, 402, 403, 404, 405, 406, 407, 408.
constexpr int kQueryModules[] = {401, 402, 403, 404, 405, 406, 407, 408};

// The bill queries over the demo day of bills (10 June 2024), the clock at 15 June.
class BillQueryTest : public BillWindowTest {
protected:
    std::unique_ptr<TfmMain> start(TestDb &t)
    {
        // Query forms are registered before login so that openWindow can create them by module id.
        registerQueryForms(FormRegistry::instance());
        auto w = login(t, {201, 202, 203, 204, 205, 207, 208});
        for (int module : kQueryModules) grant(t, module, 2047);
        for (int module : {410, 411, 412}) grant(t, module, 2047);
        // The bill time of 10 June at 8:00 is what the date-range cases around `day` are built
        // against.
        DemoBills::create(t.db(), QDateTime(QDate(2024, 6, 10), QTime(8, 0)));
        return w;
    }
    // Reads the form's key field, named by setup().keyField, from every result row; sorting unless
    // keepOrder makes the comparison ignore the listing order.
    QStringList billNos(TFilterQueryFrm &form)
    {
        QStringList bills;
        const DataSet &rows = *form.AdsQueryData;
        const int column = rows.fieldIndex(form.setup().keyField);
        for (int i = 0; i < rows.rowCount(); ++i) bills << rows.valueAt(i, column).toString();
        if (!keepOrder) bills.sort();
        return bills;
    }
    static QStringList bills(TestDb &t, const QString &sql, const QVariantList &params = {})
    {
        QStringList found;
        // Takes column 0 of each row and always sorts, so expected lists never depend on SQL
        // order.
        for (const Row &r : t->select(sql, params)) found << r.value(0).toString();
        found.sort();
        return found;
    }
    // Opens the query, fills its boxes, runs it and gives the bills found.
    template <class Form>
    QStringList query(int moduleId, const std::function<void(Form &)> &fill)
    {
        QPointer<Form> form = openWindow<Form>(moduleId);
        EXPECT_TRUE(form);
        // A form that failed to open records a failure and gives an empty list, instead of being
        // dereferenced.
        if (!form) return {};
        fill(*form);
        form->ActQueryData->trigger();
        const QStringList found = billNos(*form);
        form->close();
        // Posted events are processed after closing so the closed window's pending work finishes
        // before the next case opens another.
        processPosted();
        return found;
    }
    bool keepOrder = false; // results as listed instead of sorted
    // The first date box is always enabled and the second only when both is true; a lone start
    // date applies no range, as the stock-in case shows.
    static void setDates(TFilterQueryFrm &f, QDate from, QDate to, bool both = true)
    {
        f.ChkDate1->setChecked(true);
        f.ChkDate2->setChecked(both);
        f.DtpDate1->setDate(from);
        f.DtpDate2->setDate(to);
    }
};

struct Case {
    const char *name;
    std::function<void(TFmQryStockIn &)> fill;
    QStringList expected;
};

// Every box of the stock-in query alone, each value bound, codes ignoring case.
TEST_P(BillQueryTest, StockInConditions)
{
    TestDb t(backend(), TestDb::Content::Demo);
    auto w = start(t);
    const QStringList all = bills(t, QStringLiteral("select BillNo from StockIn"));
    ASSERT_EQ(all.size(), 2);
    // first is store-room 01's bill and second is store-room 02's; the goods codes and kind below
    // come from their detail lines.
    const QString first = bills(t, QStringLiteral("select BillNo from StockIn where Deptid = '01'")).value(0);
    const QString second = bills(t, QStringLiteral("select BillNo from StockIn where Deptid = '02'")).value(0);
    const QString goods1 = t->scalar(QStringLiteral("select min(Goodsid) from StockInDtl where BillNo = ?"), {first}).toString();
    const QString goods2 = t->scalar(QStringLiteral("select min(Goodsid) from StockInDtl where BillNo = ?"), {second}).toString();
    const QString kind1 = t->scalar(QStringLiteral("select GoodsKind from Goods where Goodsid = ?"), {goods1}).toString();
    // The origin number carries a quote and a %, and the invoice an upper-case code, for the
    // quoting, wildcard and case cases.
    t->exec(QStringLiteral("update StockIn set OriginNo = ?, InvoiceNo = ? where BillNo = ?"), {str("O'1%"), str("FP-9"), second});
    // bTrans 0 makes the second bill unaudited while the first stays audited, which the audited
    // cases rely on.
    t->exec(QStringLiteral("update StockIn set bTrans = 0 where BillNo = ?"), {second});
    const QDate day(2024, 6, 10);

    // Worked dates: 1 to 10 June must include a bill made at 8:00 on 10 June, so the end date
    // covers the whole day; ending on 9 June or starting on 11 June finds nothing. A quote in the
    // bill number must match nothing rather than every bill.
    const std::vector<Case> cases{
        {"no condition", [](auto &) {}, all},
        {"bill number, other case", [&](auto &f) { f.codeBox(str("s.BillNo"))->setText(first.toLower()); }, {first}},
        {"bill number with a quote", [](auto &f) { f.codeBox(str("s.BillNo"))->setText(str("x' or '1'='1")); }, {}},
        {"range ending on the bill day", [&](auto &f) { setDates(f, day.addDays(-9), day); }, all},
        {"range ending the day before", [&](auto &f) { setDates(f, day.addDays(-9), day.addDays(-1)); }, {}},
        {"range starting the day after", [&](auto &f) { setDates(f, day.addDays(1), day.addDays(3)); }, {}},
        {"one date alone is no range", [&](auto &f) { setDates(f, day.addDays(1), day.addDays(3), false); }, all},
        {"store-room", [](auto &f) { f.codeBox(str("s.Deptid"))->setText(str("02")); }, {second}},
        {"supplier, other case", [](auto &f) { f.codeBox(str("s.ProvNo"))->setText(str("s001")); }, {first}},
        {"origin number with quote and %", [](auto &f) { f.codeBox(str("s.OriginNo"))->setText(str("O'1%")); }, {second}},
        {"% is no wildcard in an exact box", [](auto &f) { f.codeBox(str("s.OriginNo"))->setText(str("%")); }, {}},
        {"invoice", [](auto &f) { f.codeBox(str("s.InvoiceNo"))->setText(str("fp-9")); }, {second}},
        {"accepter", [](auto &f) { f.codeBox(str("s.Accepter"))->setText(str("1001")); }, {first}},
        {"audited", [](auto &f) { f.RbAudited->setChecked(true); }, {first}},
        {"not audited", [](auto &f) { f.RbUnaudited->setChecked(true); }, {second}},
        {"one goods code", [&](auto &f) { f.EdGoodsId->setText(goods1); }, {first}},
        {"goods list between commas", [&](auto &f) { f.EdGoodsId->setText(u',' + goods1 + u',' + goods2 + u','); }, all},
        {"category prefix", [&](auto &f) { f.EdKindId->setText(kind1.left(2)); },
         bills(t, QStringLiteral("select distinct d.BillNo from StockInDtl d join Goods g on g.Goodsid = d.Goodsid "
                                 "where substr(g.GoodsKind, 1, 2) = ?"), {kind1.left(2)})},
        {"% in a category is literal", [](auto &f) { f.EdKindId->setText(str("%")); }, {}},
        {"purchase order with _", [](auto &f) { f.EdPBillNo->setText(str("_")); }, {}},
        {"store-room and state together", [](auto &f) {
             // Boxes combine with "and": store-room 01's bill is audited, so asking for unaudited
             // bills there finds none.
             f.codeBox(str("s.Deptid"))->setText(str("01"));
             f.RbUnaudited->setChecked(true);
         }, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(query<TFmQryStockIn>(401, c.fill), c.expected) << c.name;
    // No case may have shown the query-failure message.
    EXPECT_FALSE(shown(str("查询数据失败")));
}

// One distinguishing box of every other bill query, so each statement runs on both backends.
TEST_P(BillQueryTest, OtherBillQueries)
{
    TestDb t(backend(), TestDb::Content::Demo);
    auto w = start(t);
    // Builds the expected bills from a table name and a where clause, sorted like the results.
    auto one = [&](const char *table, const char *where) {
        return bills(t, QStringLiteral("select BillNo from %1 where %2").arg(QLatin1String(table), QString::fromUtf8(where)));
    };
    EXPECT_EQ(query<TFmQryStockOut>(402, [](auto &f) { f.codeBox(str("s.Deptid"))->setText(str("02")); }),
              one("StockOut", "Deptid = '02'"));
    EXPECT_EQ(query<TFmQryStockOut>(402, [](auto &f) { f.RbAudited->setChecked(true); }), one("StockOut", "bTrans = 1"));
    EXPECT_EQ(query<TFmQryStockOut>(402, [](auto &f) { f.codeBox(str("s.AccDeptid"))->setText(str("0506")); }),
              one("StockOut", "AccDeptid = '0506'"));
    EXPECT_EQ(query<TFmQryStockOut>(402, [](TFmQryStockOut &f) {
                  // Kind 32 is never offered; the kind filter reads the number before "-".
                  for (int i = 0; i < f.CbInoutKind->count(); ++i)
                      EXPECT_FALSE(f.CbInoutKind->itemText(i).startsWith(str("32-")));
                  const int at = f.CbInoutKind->findText(str("29-"), Qt::MatchStartsWith);
                  // Greater than 0 rules out a missing entry and index 0; the code after "-"
                  // decides which kind number is filtered.
                  ASSERT_GT(at, 0);
                  f.CbInoutKind->setCurrentIndex(at);
              }),
              one("StockOut", "inoutkind = 29"));
    // The one demo transfer goes into store-room 02, and none leaves it.
    EXPECT_EQ(query<TFmQryStockMove>(404, [](auto &f) { f.codeBox(str("s.InDeptid"))->setText(str("02")); }).size(), 1);
    EXPECT_TRUE(query<TFmQryStockMove>(404, [](auto &f) { f.codeBox(str("s.OutDeptid"))->setText(str("02")); }).isEmpty());
    EXPECT_EQ(query<TFmQryStockQum>(403, [](auto &f) { f.codeBox(str("s.qid"))->setText(str("1")); }), one("StockQum", "Qid = 1"));
    EXPECT_TRUE(query<TFmQryStockQum>(403, [](auto &f) { f.codeBox(str("s.qid"))->setText(str("2")); }).isEmpty());
    EXPECT_EQ(query<TFmQryStockCheck>(405, [](auto &f) { f.codeBox(str("s.Deptid"))->setText(str("02")); }),
              one("StockCheck", "DeptId = '02'"));
    EXPECT_EQ(query<TfmQryStockBack>(407, [](auto &f) { f.codeBox(str("s.backdeptid"))->setText(str("0505")); }),
              one("StockBack", "backdeptid = '0505'"));
    const QString returned = t->scalar(QStringLiteral("select min(Goodsid) from StockReturnDtl")).toString();
    // Supplier and goods code together must still match the supplier's returns alone.
    EXPECT_EQ(query<TfmQryStockReturn>(406, [&](auto &f) {
                  f.codeBox(str("s.ProvNo"))->setText(str("S001"));
                  f.EdGoodsId->setText(returned);
              }),
              one("StockReturn", "ProvNo = 'S001'"));
    EXPECT_FALSE(shown(str("查询数据失败")));
}

// The words of each bill query's footer and where they stand; the stock-in
// query counts its bills under "单据数：".
TEST_P(BillQueryTest, FootersOfTheBillQueries)
{
    TestDb t(backend(), TestDb::Content::Demo);
    auto w = start(t);
    struct Footer {
        const char *query;
        const char *field;
        const char *text;
        const char *countField; // the bill count, when the query shows one
    };
    // Runs the query, then compares the footer label in the given column and, where countField is
    // set, checks that the footer there equals the number of result rows.
    auto footerOf = [&](TFilterQueryFrm *f, const Footer &c) {
        f->ActQueryData->trigger();
        EXPECT_EQ(f->dbgQuery->footerText(str(c.field)), str(c.text)) << c.query;
        if (c.countField) {
            EXPECT_EQ(f->dbgQuery->footerText(str(c.countField)), QString::number(f->AdsQueryData->rowCount())) << c.query;
        }
        f->close();
        processPosted();
    };
    // The labels differ per query in colon width and field spelling, and only StockIn, StockMove
    // and StockCheck show a bill count.
    const Footer footers[] = {
        {"StockIn", "BillNo", "单据数：", "FDate"}, {"StockOut", "FDate", "合计:", nullptr},
        {"StockMove", "billNo", "合计：", "Fdate"}, {"StockQum", "BillNo", "合计:", nullptr},
        {"StockCheck", "BillNo", "合计：", "FDate"}, {"StockReturn", "FDate", "合计:", nullptr},
        {"StockBack", "FDate", "合计:", nullptr},  {"Purchase", "BillNo", "合计:", nullptr},
    };
    footerOf(openWindow<TFmQryStockIn>(401), footers[0]);
    footerOf(openWindow<TFmQryStockOut>(402), footers[1]);
    footerOf(openWindow<TFmQryStockMove>(404), footers[2]);
    footerOf(openWindow<TFmQryStockQum>(403), footers[3]);
    footerOf(openWindow<TFmQryStockCheck>(405), footers[4]);
    footerOf(openWindow<TfmQryStockReturn>(406), footers[5]);
    footerOf(openWindow<TfmQryStockBack>(407), footers[6]);
    footerOf(openWindow<TFmQryPurchase>(408), footers[7]);
}

// An operator limited to some store-rooms sees only their bills; a transfer counts for both sides.
TEST_P(BillQueryTest, LimitedOperatorSeesOwnStoreRooms)
{
    TestDb t(backend(), TestDb::Content::Demo);
    auto w = start(t);
    // With bckAcc false only the store-rooms in sCkAcclst are visible; asking for 01 beyond that
    // list returns nothing.
    logon_->bckAcc = false;
    logon_->sCkAcclst = str("02");
    EXPECT_EQ(query<TFmQryStockIn>(401, [](auto &) {}), bills(t, QStringLiteral("select BillNo from StockIn where Deptid = '02'")));
    // The transfer into 02 is visible from its receiving side.
    EXPECT_EQ(query<TFmQryStockMove>(404, [](auto &) {}).size(), 1);
    EXPECT_TRUE(query<TFmQryStockIn>(401, [](auto &f) { f.codeBox(str("s.Deptid"))->setText(str("01")); }).isEmpty());
    logon_->sCkAcclst = str("03");
    EXPECT_TRUE(query<TFmQryStockMove>(404, [](auto &) {}).isEmpty());
    // An empty list of store-rooms hides every bill.
    logon_->sCkAcclst.clear();
    EXPECT_TRUE(query<TFmQryStockIn>(401, [](auto &) {}).isEmpty());
}

// Details: guarded on an empty result; otherwise the row's bill shows in the stock-in window.
TEST_P(BillQueryTest, DetailsOpenTheBill)
{
    TestDb t(backend(), TestDb::Content::Demo);
    auto w = start(t);
    const QString second = bills(t, QStringLiteral("select BillNo from StockIn where Deptid = '02'")).value(0);
    QPointer<TFmQryStockIn> form = openWindow<TFmQryStockIn>(401);
    ASSERT_TRUE(form);
    form->codeBox(str("s.BillNo"))->setText(str("none"));
    form->ActQueryData->trigger();
    // Details on an empty result show the guard message and open no stock-in window.
    form->ActViewDetail->trigger();
    EXPECT_TRUE(shown(str("查询结果为空,不能查看详细资料!")));
    EXPECT_FALSE(w->findChild<TFmStockIn *>());

    form->codeBox(str("s.BillNo"))->clear();
    form->ActQueryData->trigger();
    ASSERT_EQ(form->AdsQueryData->rowCount(), 2);
    ASSERT_TRUE(form->AdsQueryData->locate(str("BillNo"), second));
    form->ActViewDetail->trigger();
    // The bill window is looked up only after posted events are processed, because it opens from
    // there.
    processPosted();
    auto *bill = w->findChild<TFmStockIn *>();
    ASSERT_TRUE(bill);
    EXPECT_EQ(bill->AdsMaster->text(str("BillNo")), second);
}

// Purchase orders: newest made first, the range on the making time, state and goods name.
TEST_P(BillQueryTest, PurchaseOrders)
{
    TestDb t(backend(), TestDb::Content::Demo);
    auto w = start(t);
    // bills() sorts, so these are the two smallest goods codes.
    const QStringList goods = bills(t, QStringLiteral("select Goodsid from Goods order by Goodsid limit 2"));
    ASSERT_EQ(goods.size(), 2);
    const QString name2 = t->scalar(QStringLiteral("select cName from Goods where Goodsid = ?"), {goods[1]}).toString();
    // Clearing both tables leaves only the two orders below.
    t->exec(QStringLiteral("delete from purchaseDtl"));   // only the two orders below
    t->exec(QStringLiteral("delete from PurChase"));
    auto order = [&](const char *no, QDate date, QDateTime made, const char *dept, int state, const QString &item) {
        t->exec(QStringLiteral("insert into PurChase (BillNo, FDate, CreateTime, Deptid, ProvNo, iState, bTrans, Creater) "
                               "values (?, ?, ?, ?, 'S001', ?, 0, 'admin')"),
                {str(no), date.startOfDay(), made, str(dept), state});
        t->exec(QStringLiteral("insert into PurChaseDtl (BillNo, ItemNo, Goodsid, Unit, Qty, Price, Amount) values (?, 1, ?, '个', 1, 1, 1)"),
                {str(no), item});
    };
    // CG-OLD has the later bill date (12 June) but was made on 2 June, while CG-NEW is dated 1
    // June and was made on 12 June at 23:00. Making time therefore orders them NEW first, and a
    // range of 12 to 12 June matches only NEW, late in that day.
    order("CG-OLD", QDate(2024, 6, 12), QDateTime(QDate(2024, 6, 2), QTime(10, 0)), "02", 0, goods[1]);
    order("CG-NEW", QDate(2024, 6, 1), QDateTime(QDate(2024, 6, 12), QTime(23, 0)), "01", 1, goods[0]);
    // keepOrder compares the listed order, so the newest-made-first rule is tested.
    keepOrder = true;
    EXPECT_EQ(query<TFmQryPurchase>(408, [](auto &) {}), (QStringList{str("CG-NEW"), str("CG-OLD")}));
    EXPECT_EQ(query<TFmQryPurchase>(408, [](auto &f) { setDates(f, QDate(2024, 6, 12), QDate(2024, 6, 12)); }),
              QStringList{str("CG-NEW")});
    // The third state entry matches only CG-NEW, the order with iState 1.
    EXPECT_EQ(query<TFmQryPurchase>(408, [](TFmQryPurchase &f) { qobject_cast<QComboBox *>(f.filterWidget(str("p.iState")))->setCurrentIndex(2); }),
              QStringList{str("CG-NEW")});
    // The goods name reaches the order through its detail line, so only CG-OLD, which holds
    // goods[1], matches.
    EXPECT_EQ(query<TFmQryPurchase>(408, [&](TFmQryPurchase &f) { qobject_cast<QLineEdit *>(f.filterWidget(str("g.cName")))->setText(name2); }),
              QStringList{str("CG-OLD")});
    EXPECT_FALSE(shown(str("查询数据失败")));
}

// The master-data queries: contained texts (wildcards literal), choices, days, flags, numbers.
TEST_P(BillQueryTest, MasterDataQueries)
{
    TestDb t(backend(), TestDb::Content::Demo);
    auto w = start(t);
    auto rows = [&](const char *sql) { return bills(t, QString::fromUtf8(sql)); };
    // The admin account is never listed.
    EXPECT_EQ(query<TFmQueryEmp>(410, [](auto &) {}), rows("select EmpNo from Employees where EmpNo <> 'admin'"));
    EXPECT_EQ(query<TFmQueryEmp>(410, [](TFmQueryEmp &f) { qobject_cast<QLineEdit *>(f.filterWidget(str("E.EmpcName")))->setText(str("建国")); }),
              QStringList{str("1001")});
    EXPECT_EQ(query<TFmQueryEmp>(410, [](TFmQueryEmp &f) { qobject_cast<QLineEdit *>(f.filterWidget(str("E.EmpcName")))->setText(str("LI JUAN")); }),
              QStringList{str("1002")});
    // A lone % is literal text in a contains box and matches no name.
    EXPECT_TRUE(query<TFmQueryEmp>(410, [](TFmQueryEmp &f) { qobject_cast<QLineEdit *>(f.filterWidget(str("E.EmpcName")))->setText(str("%")); }).isEmpty());
    // The displayed choice 女 is matched against the stored code F.
    EXPECT_EQ(query<TFmQueryEmp>(410, [](TFmQueryEmp &f) { qobject_cast<QComboBox *>(f.filterWidget(str("E.Sex")))->setCurrentText(str("女")); }),
              rows("select EmpNo from Employees where Sex = 'F' and EmpNo <> 'admin'"));
    EXPECT_EQ(query<TFmQueryEmp>(410, [](TFmQueryEmp &f) {
                  QWidget *day = f.filterWidget(str("E.HireDate"));
                  // The date filter applies only once its check box is ticked; 1 March 2012 picks
                  // out only 1001.
                  day->findChild<QCheckBox *>()->setChecked(true);
                  day->findChild<QDateEdit *>()->setDate(QDate(2012, 3, 1));
              }),
              QStringList{str("1001")});
    // TeamNo "0" returns as many rows as having no filter.
    EXPECT_EQ(query<TFmQueryEmp>(410, [](TFmQueryEmp &f) { f.codeBox(str("E.TeamNo"))->setText(str("0")); }).size(),
              rows("select EmpNo from Employees where EmpNo <> 'admin'").size());

    // The smallest goods code gets a rebate flag and specs that contain a %, so "5%" below must
    // match only that row, with the % taken literally.
    t->exec(QStringLiteral("update Goods set bRebate = 1, Specs = ? where Goodsid = (select min(Goodsid) from Goods)"), {str("5%装")});
    const QStringList firstGoods = rows("select min(Goodsid) from Goods");
    EXPECT_EQ(query<TFmQueryGoodsInfo>(411, [](TFmQueryGoodsInfo &f) { qobject_cast<QCheckBox *>(f.filterWidget(str("G.bRebate")))->setChecked(true); }),
              rows("select Goodsid from Goods where bRebate = 1"));
    EXPECT_EQ(query<TFmQueryGoodsInfo>(411, [](TFmQueryGoodsInfo &f) { qobject_cast<QLineEdit *>(f.filterWidget(str("G.Specs")))->setText(str("5%")); }),
              firstGoods);
    const QString kind = t->scalar(QStringLiteral("select GoodsKind from Goods where Goodsid = ?"), {firstGoods.value(0)}).toString();
    EXPECT_EQ(query<TFmQueryGoodsInfo>(411, [&](TFmQueryGoodsInfo &f) { f.EdKindId->setText(kind.left(2)); }),
              bills(t, QStringLiteral("select Goodsid from Goods where substr(GoodsKind, 1, 2) = ?"), {kind.left(2)}));

    // Supplier codes match whatever their case, so "s001" finds S001.
    EXPECT_EQ(query<TFmQueryProvider>(412, [](TFmQueryProvider &f) { f.codeBox(str("ProvNo"))->setText(str("s001")); }),
              QStringList{str("S001")});
    // "_" is literal in the address box and matches nothing.
    EXPECT_TRUE(query<TFmQueryProvider>(412, [](TFmQueryProvider &f) { qobject_cast<QLineEdit *>(f.filterWidget(str("Address")))->setText(str("_")); }).isEmpty());
    EXPECT_FALSE(shown(str("查询数据失败")));
}

// Instantiates BillQueryTest for the backends this macro covers.
STOREROOM_ALL_BACKENDS(BillQueryTest);

} // namespace
