/*
 * Drives the stock query windows against demo bills and checks that what they show agrees with the
 * stock engine and with the stored lots. Each test builds a demo database, logs in, grants rights
 * and creates the bills through start(), then opens one window by its module number. It sets the
 * window's inputs, triggers its query action, and reads the result data set. It also checks that
 * edge ranges, like the day before the bills or dates given in reverse, produce either an empty
 * result or a message. Tests must call start() before opening any window, because that is where
 * the query forms are registered.
 */
#include "BillWindowTest.h"
#include "DemoBills.h"
#include "QueryForms.h"
#include "StockEngine.h"
#include "StockOutForm.h"
#include "StockStatForms.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>

using namespace storeroom;
using namespace storeroom::test;

namespace {

// Module numbers handed to openWindow and grant; 202, used for the stock-out window, stays a bare
// number.
enum Module { SumModule = 502, LedgerModule = 503, MovementsModule = 504 };
// Every demo bill is created on this day, so a range that ends the day before finds no movements.
const QDate kDemoDay(2024, 6, 10);

// The movement statistics over the demo day of bills (10 June 2024), the clock at 15 June.
class StockStatTest : public BillWindowTest {
protected:
    // The order matters: the forms must be registered before any window is opened, and the rights
    // must be granted before the bills and windows exist. Modules 501 to 506 all get the same
    // rights value.
    std::unique_ptr<TfmMain> start(TestDb &t)
    {
        // The query forms are registered with the form registry that openWindow uses to find the
        // window class for a module.
        registerQueryForms(FormRegistry::instance());
        auto w = login(t, {202});
        for (int module : {501, 502, 503, 504, 505, 506}) grant(t, module, 2047);
        // The bills are stamped at 08:00 on the demo day, so a range ending on that day must
        // include the whole day to count them.
        DemoBills::create(t.db(), QDateTime(kDemoDay, QTime(8, 0)));
        return w;
    }
    // The goods item with the most movements.
    static QString busiestGoods(TestDb &t)
    {
        // Ties in the movement count are broken by Goodsid, so the same item is picked on every
        // backend. On an empty table, value(0) gives an empty row and so an empty id, which the
        // callers assert against.
        return t->select(QStringLiteral("select Goodsid, count(*) n from GoodsInout group by Goodsid order by count(*) desc, Goodsid"))
            .rows.value(0)
            .text(QStringLiteral("Goodsid"));
    }
    // The value is rounded to 4 places so that backends storing a different scale still compare
    // equal; for example, 1.5 and 1.5000 both become 1.5000.
    static Decimal column(const DataSet &rows, int row, const QString &field)
    {
        return Decimal::fromVariant(rows.valueAt(row, rows.fieldIndex(field))).rounded(4);
    }
};

TEST_P(StockStatTest, TheLedgerShowsTheEnginesMovementsAndRunningBalance)
{
    TestDb t(backend(), TestDb::Content::Demo);
    auto w = start(t);
    const QString goods = busiestGoods(t);
    ASSERT_FALSE(goods.isEmpty());
    QPointer<TFmQryGoodsinout> form = openWindow<TFmQryGoodsinout>(LedgerModule);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), str("物品流水帐"));
    // The start date is expected to default to 1 June, the first day of the month of the test
    // clock's 15 June.
    EXPECT_EQ(form->DtpDate1->date(), QDate(2024, 6, 1));

    // Without a goods item nothing is run.
    form->ActQueryData->trigger();
    // The expected message asks for a goods number. It is shown instead of running the query.
    EXPECT_TRUE(shown(str("请输入物品编号")));

    form->EdGoodsId->setText(goods);
    form->DtpDate1->setDate(kDemoDay);
    form->DtpDate2->setDate(kDemoDay); // the last day counts whole
    form->ActQueryData->trigger();
    const DataSet &rows = *form->AdsQueryData;
    // The engine is called directly with the same goods and range, giving the row-for-row
    // reference for quantity and amount.
    const RowSet expected = StockEngine(t.db()).queryGoodsInout(goods, kDemoDay, kDemoDay);
    ASSERT_EQ(rows.rowCount(), expected.size());
    const int moves = t->scalar(QStringLiteral("select count(*) from GoodsInout where Goodsid = ?"), {goods}).toInt();
    // The total count of movements is not filtered by date. It only matches because all demo
    // movements fall on the demo day. The extra row is the opening line.
    EXPECT_EQ(rows.rowCount(), moves + 1) << "the opening line and every audited movement";
    for (int i = 0; i < rows.rowCount(); ++i) {
        EXPECT_EQ(column(rows, i, QStringLiteral("Qty")), expected[i].decimal(QStringLiteral("Qty")).rounded(4)) << i;
        EXPECT_EQ(column(rows, i, QStringLiteral("Amt")), expected[i].decimal(QStringLiteral("Amt")).rounded(4)) << i;
    }
    // The closing balance is what the lots hold.
    const auto lots = t->selectOne(QStringLiteral("select sum(Qty) q, sum(Amount) a from GoodsStock where Goodsid = ?"), {goods});
    // The last row carries the running balance, so after all the movements it must equal the sum
    // over this goods item's lots.
    EXPECT_EQ(column(rows, rows.rowCount() - 1, QStringLiteral("Qty")), lots->decimal(QStringLiteral("q")).rounded(4));
    EXPECT_EQ(column(rows, rows.rowCount() - 1, QStringLiteral("Amt")), lots->decimal(QStringLiteral("a")).rounded(4));
    EXPECT_FALSE(form->LbGoodsName->text().isEmpty());

    // The day before the bills: only the opening line, with nothing in stock.
    form->DtpDate1->setDate(kDemoDay.addDays(-1));
    form->DtpDate2->setDate(kDemoDay.addDays(-1));
    form->ActQueryData->trigger();
    // With no movements in range, the result still has one row: the opening balance, which is zero
    // before any bill.
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_TRUE(column(rows, 0, QStringLiteral("Qty")).isZero());
    form->close();
    processPosted();
}

TEST_P(StockStatTest, AStockOutLineOpensItsGoodsInItsStoreRoom)
{
    TestDb t(backend(), TestDb::Content::Demo);
    auto w = start(t);
    // This takes the first detail line of the first audited (bTrans = 1) stock-out bill, so the
    // window shows a bill whose movements exist.
    const auto line = t->selectOne(
        QStringLiteral("select s.BillNo, s.Deptid, d.Goodsid from StockOut s join StockOutDtl d on d.BillNo = s.BillNo "
                       "where s.bTrans = 1 order by s.BillNo, d.ItemNo"));
    ASSERT_TRUE(line.has_value());
    const QString bill = line->text(QStringLiteral("BillNo")), dept = line->text(QStringLiteral("Deptid")),
                  goods = line->text(QStringLiteral("Goodsid"));

    QStringList seen;
    QString summary;
    QList<bool> enabled; // query, details, export, layout
    // The hook runs when the movement dialog opens. It records the state of the actions, the goods
    // and store boxes, and each row as goods/dept. It returns 1 as the dialog's result.
    scripted->dialogs[QStringLiteral("TFmQryGoodsinoutEx")] = [&](QObject *dialog) {
        auto *f = qobject_cast<TFmQryGoodsinoutEx *>(dialog);
        enabled = {f->ActQueryData->isEnabled(), f->ActViewDetail->isEnabled(), f->ActExportData->isEnabled(),
                   f->ActLayout->isEnabled()};
        seen << f->goodsBox()->text() << f->storeBox()->text();
        const DataSet &rows = *f->AdsQueryData;
        for (int i = 0; i < rows.rowCount(); ++i)
            seen << rows.valueAt(i, rows.fieldIndex(QStringLiteral("Goodsid"))).toString() + u'/'
                        + rows.valueAt(i, rows.fieldIndex(QStringLiteral("deptid"))).toString();
        summary = f->summaryText();
        return 1;
    };
    QPointer<TFmStockOut> out = openWindow<TFmStockOut>(202);
    ASSERT_TRUE(out);
    ASSERT_TRUE(out->AdsMaster->locate(QStringLiteral("BillNo"), bill));
    // Posted events are processed so the detail set follows the located master row before it is
    // searched.
    processPosted();
    ASSERT_GT(out->AdsDetail->rowCount(), 0);
    ASSERT_TRUE(out->AdsDetail->locate(QStringLiteral("Goodsid"), goods));
    const QModelIndex cell = out->DBGridDetail->model()->index(out->AdsDetail->currentRow(), 0);
    // A double-click on the located detail line is what opens the movement dialog for that goods
    // item and store room.
    emit out->DBGridDetail->doubleClicked(cell);
    processPosted();

    const int moves = t->scalar(QStringLiteral("select count(*) from GoodsInout where Goodsid = ? and Deptid = ?"), {goods, dept}).toInt();
    // The two box texts come first, then one entry per movement of this goods item in this store
    // room.
    ASSERT_EQ(seen.size(), 2 + moves) << seen.join(u',').toStdString();
    EXPECT_EQ(seen[0], goods);
    EXPECT_EQ(seen[1], dept);
    for (int i = 2; i < seen.size(); ++i) EXPECT_EQ(seen[i], goods + u'/' + dept);
    EXPECT_TRUE(summary.contains(str("出库数:"))) << summary.toStdString();
    // Opened without a module id, it takes the rights of its own module.
    EXPECT_EQ(enabled, (QList<bool>{true, true, true, true}));

    // Rights still apply: without the export and layout bits of that module they stay off.
    grant(t, MovementsModule, Priv::Run | Priv::Search);
    // The list is cleared so a value left over from the first opening cannot satisfy the next
    // check.
    enabled.clear();
    emit out->DBGridDetail->doubleClicked(cell);
    processPosted();
    EXPECT_EQ(enabled, (QList<bool>{true, true, false, false}));
    out->close();
    processPosted();
}

TEST_P(StockStatTest, ThePeriodSummaryOfAStoreRoomMatchesItsLots)
{
    TestDb t(backend(), TestDb::Content::Demo);
    auto w = start(t);
    // This picks the lowest-numbered store room holding any positive stock, so the summary has
    // rows to check.
    const QString dept = t->select(QStringLiteral("select Deptid from GoodsStock where Qty > 0 order by Deptid"))
                             .rows.value(0)
                             .text(QStringLiteral("Deptid"));
    ASSERT_FALSE(dept.isEmpty());
    QPointer<TFmStatGdsInoutSum> form = openWindow<TFmStatGdsInoutSum>(SumModule);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), str("物品进销存帐(汇总)"));
    EXPECT_TRUE(form->ChkDirect->isChecked());
    form->EdDeptId->setText(dept);
    form->DtpDate1->setDate(QDate(2024, 6, 1));
    form->DtpDate2->setDate(kDemoDay);
    form->ActQueryData->trigger();

    const DataSet &rows = *form->AdsQueryData;
    ASSERT_GT(rows.rowCount(), 0);
    Decimal inQty;
    for (int i = 0; i < rows.rowCount(); ++i) {
        const QString goods = rows.valueAt(i, rows.fieldIndex(QStringLiteral("Goodsid"))).toString();
        const QString unit = rows.valueAt(i, rows.fieldIndex(QStringLiteral("Unit"))).toString();
        // For each row the period must balance: opening + in - out = closing. For example, 0 + 10
        // - 4 = 6.
        EXPECT_EQ(column(rows, i, QStringLiteral("QcQty")) + column(rows, i, QStringLiteral("InQty")) - column(rows, i, QStringLiteral("OutQty")),
                  column(rows, i, QStringLiteral("QmQty")))
            << goods.toStdString();
        // coalesce makes a goods item with no lots compare as zero rather than null.
        const auto lots = t->selectOne(QStringLiteral("select coalesce(sum(Qty), 0) q, coalesce(sum(Amount), 0) a from GoodsStock "
                                                      "where Deptid = ? and Goodsid = ? and Unit = ?"),
                                       {dept, goods, unit});
        EXPECT_EQ(column(rows, i, QStringLiteral("QmQty")), lots->decimal(QStringLiteral("q")).rounded(4)) << goods.toStdString();
        EXPECT_EQ(column(rows, i, QStringLiteral("QmAmount")), lots->decimal(QStringLiteral("a")).rounded(4)) << goods.toStdString();
        EXPECT_TRUE(column(rows, i, QStringLiteral("QcQty")).isZero()) << "nothing was in stock before the demo day";
        inQty += column(rows, i, QStringLiteral("InQty"));
    }
    EXPECT_FALSE(inQty.isZero()) << "the bills of the last day are counted";
    // The store-room page sums the same figures.
    ASSERT_EQ(form->AdsDept->rowCount(), 1);
    EXPECT_EQ(column(*form->AdsDept, 0, QStringLiteral("InQty")), inQty);
    EXPECT_GT(form->AdsKind->rowCount(), 0);

    // A range that ends the day before the bills finds nothing.
    form->DtpDate2->setDate(kDemoDay.addDays(-1));
    form->ActQueryData->trigger();
    EXPECT_EQ(rows.rowCount(), 0);

    // Dates the wrong way round: the information box, the result left as it was.
    scripted->messages.clear();
    // Now the start is the demo day and the end is the day before, so the start is after the end.
    form->DtpDate1->setDate(kDemoDay);
    form->ActQueryData->trigger();
    EXPECT_TRUE(shown(str("开始日期大于终止日期 !")));
    form->close();
    processPosted();
}

} // namespace

STOREROOM_ALL_BACKENDS(StockStatTest);
