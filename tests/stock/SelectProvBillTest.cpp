/*
 * Checks the dialog that offers a supplier's purchase orders: which orders its filters list, in
 * which order, and what SelectProvBill hands back. The test fixes the clock at 15 June and seeds
 * six orders, each differing from the listed ones in one respect: completion state, payment, audit
 * or a date before the month. It then toggles the audited and from-date checkboxes and the
 * supplier tree, and reads the listed bill numbers. Two scripted runs of the dialog follow, one
 * returning marked lines and one, with nothing marked, every line.
 */
#include "DataSet.h"
#include "MasterDataFixture.h"
#include "SelectProvBillDialog.h"
#include "StockForms.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QPointer>
#include <QTreeWidget>

using namespace storeroom;
using namespace storeroom::test;

namespace {

class SelectProvBillTest : public MasterDataTest {
protected:
    // Bill numbers in the dataset's current row order, so comparisons also check sorting.
    static QStringList bills(DataSet *ds)
    {
        QStringList out;
        for (int r = 0; r < ds->rowCount(); ++r) out << ds->valueAt(r, ds->fieldIndex(QStringLiteral("BillNo"))).toString();
        return out;
    }
};

TEST_P(SelectProvBillTest, OffersOpenOrdersAndReturnsTheMarkedLines)
{
    TestDb t(backend());
    auto w = enter(t);
    registerStockForms(FormRegistry::instance());
    // A fixed now makes the default range this month: CG6 of 31 May falls outside, while CG2,
    // created at 18:30 on 15 June, still counts.
    scripted->fixedNow = QDateTime(QDate(2024, 6, 15), QTime(10, 0));
    t->exec(QStringLiteral("insert into Depart (DepartId, CName, bStock) values ('01', '主仓库', 1)"));
    t->exec(QStringLiteral("insert into Provider (ProvNo, ProvCName) values ('P1', '粮油公司'), ('P2', '蔬菜公司')"));
    t->exec(QStringLiteral("insert into Goods (Goodsid, CName, Unit) values ('A100', '大米', '袋'), ('B200', '食用油', '桶')"));
    // BillNo, supplier, audited, state, paid, created
    struct Order {
        const char *bill, *prov;
        int audited, state, paid;
        QDate created;
    };
    const Order orders[] = {
        {"CG1", "P1", 1, 0, 0, QDate(2024, 6, 3)},
        {"CG2", "P2", 1, 2, 0, QDate(2024, 6, 15)},   // the last day of the range counts whole
        {"CG3", "P1", 1, 1, 0, QDate(2024, 6, 5)},    // completed
        {"CG4", "P1", 1, 0, 1, QDate(2024, 6, 5)},    // paid
        {"CG5", "P1", 0, 0, 0, QDate(2024, 6, 6)},    // not audited
        {"CG6", "P1", 1, 0, 0, QDate(2024, 5, 31)},   // before this month
    };
    // Every order is created at 18:30, so an order on the last day only counts if that whole day
    // is included.
    for (const Order &o : orders)
        t->exec(QStringLiteral("insert into PurChase (BillNo, ProvNo, Deptid, bTrans, iState, iPayState, GoodsQty, GoodsAmt, CreateTime) "
                               "values (?, ?, '01', ?, ?, ?, 5, 50, ?)"),
                {QString::fromLatin1(o.bill), QString::fromLatin1(o.prov), o.audited, o.state, o.paid, QDateTime(o.created, QTime(18, 30))});
    t->exec(QStringLiteral("insert into purchaseDtl (BillNo, ItemNo, Goodsid, Unit, Qty, Price, Amount) values "
                           "('CG1', 1, 'A100', '袋', 2, 10, 20), ('CG1', 2, 'B200', '桶', 3, 10, 30)"));

    QPointer<TFmSelectProvBill> f = new TFmSelectProvBill;
    // By default only audited, open, unpaid orders in range are listed, newest first.
    EXPECT_EQ(bills(f->AdsBill), (QStringList{QStringLiteral("CG2"), QStringLiteral("CG1")}));
    f->CkAudited->setChecked(false);
    EXPECT_EQ(bills(f->AdsBill), QStringList{QStringLiteral("CG5")});
    f->CkAudited->setChecked(true);
    // Unchecking the start date leaves the range open, so the May order CG6 appears as well.
    f->CkFrom->setChecked(false);   // one open end drops the date range
    EXPECT_EQ(bills(f->AdsBill), (QStringList{QStringLiteral("CG2"), QStringLiteral("CG1"), QStringLiteral("CG6")}));
    // The first child of the first top-level item is P1 here; selecting it keeps only P1's orders.
    QTreeWidgetItem *p1 = f->TvProvider->topLevelItem(0)->child(0);
    f->TvProvider->setCurrentItem(p1);
    EXPECT_EQ(bills(f->AdsBill), (QStringList{QStringLiteral("CG1"), QStringLiteral("CG6")}));

    f->AdsBill->first();
    ASSERT_EQ(f->AdsDetail->rowCount(), 2);
    scripted->dialogs[QStringLiteral("TFmSelectProvBill")] = [](QObject *dialog) {
        auto *d = qobject_cast<TFmSelectProvBill *>(dialog);
        // Marks row 1 of CG1's lines, whose ItemNo is 2.
        d->markLines({1});
        d->choose();
        return 1;
    };
    QVariantList args;
    ASSERT_TRUE(f->SelectProvBill(args));
    EXPECT_EQ(args.value(0).toString(), QStringLiteral("CG1"));
    EXPECT_EQ(args.value(1).toString(), QStringLiteral("01"));
    EXPECT_EQ(args.value(2).toString(), QStringLiteral("主仓库"));
    EXPECT_EQ(args.value(4).toString(), QStringLiteral("粮油公司"));
    // Slot 6 carries both lines of the order even when one is marked; slot 7 lists the marked 2,
    // and slot 8 is false because not every line was chosen.
    EXPECT_EQ(args.value(6).toList().size(), 2);
    EXPECT_EQ(args.value(6).toList().value(1).toMap().value(QStringLiteral("GoodsName")).toString(), QStringLiteral("食用油"));
    EXPECT_EQ(args.value(7).toList(), QVariantList{2});
    EXPECT_FALSE(args.value(8).toBool());

    // Choosing without marking takes every line, even after moving between orders.
    scripted->dialogs[QStringLiteral("TFmSelectProvBill")] = [](QObject *dialog) {
        auto *d = qobject_cast<TFmSelectProvBill *>(dialog);
        // Moving to another order and back must not leave marks behind, so choosing marks nothing
        // here.
        d->AdsBill->last();
        d->AdsBill->first();
        d->choose();
        return 1;
    };
    args.clear();
    ASSERT_TRUE(f->SelectProvBill(args));
    EXPECT_TRUE(args.value(7).toList().isEmpty());
    // An empty mark list together with a true slot 8 means every line was taken.
    EXPECT_TRUE(args.value(8).toBool());
    delete f;
}

STOREROOM_ALL_BACKENDS(SelectProvBillTest);

} // namespace
