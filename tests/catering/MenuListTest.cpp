/*
 * Checks the dish cost card window: each line costs its goods per portion size, from a reference
 * store's stock price, and the card's sale prices follow from the summed costs and a rate. enter
 * logs in with the menu module, registers the menu forms and seeds two stores, three goods and the
 * kitchen store's stock. The helpers then type into the header through the field binder, or into
 * grid cells, so each edit passes through the same commit path a clerk's would.
 */
#include "BillWindowTest.h"
#include "FieldBinder.h"
#include "MenuForms.h"
#include "MenuListForm.h"

#include <QComboBox>
#include <QLineEdit>

using namespace storeroom;
using namespace storeroom::test;

namespace {

// Module id the login grants and the window is opened with.
constexpr int kMenuListModule = 602;

class MenuListTest : public BillWindowTest {
protected:
    std::unique_ptr<TfmMain> enter(TestDb &t)
    {
        auto w = login(t, {kMenuListModule});
        registerMenuForms(FormRegistry::instance());
        // Both departments are stores (bStock 1); only '02' gets stock, so only it can give
        // purchase prices.
        t->exec(QStringLiteral("insert into Depart (DepartId, CName, bStock) values ('01', '主仓库', 1), ('02', '厨房仓', 1)"));
        t->exec(QStringLiteral("insert into Goods (Goodsid, CName, Pym, Unit) values ('A1', '猪肉', 'ZR', 'kg'), "
                               "('B2', '青椒', 'QJ', '斤'), ('C3', '酱油', 'JY', '瓶')"));
        // The kitchen store holds pork at 20.00 and peppers at 3.00 a unit.
        t->exec(QStringLiteral("insert into GoodsStock (FDate, Deptid, Goodsid, Unit, Qty, Price, Amount, gdsinno) values "
                               "(?, '02', 'A1', 'kg', 10, 20, 200, 0), (?, '02', 'B2', '斤', 5, 3, 15, 0)"),
                {QDateTime(QDate(2024, 6, 1), QTime()), QDateTime(QDate(2024, 6, 1), QTime())});
        return w;
    }
    QPointer<TFmMenuList> openWindow() { return BillWindowTest::openWindow<TFmMenuList>(kMenuListModule); }
    static bool typeCell(TFmMenuList *form, const QString &field, const QVariant &value)
    {
        return BillWindowTest::typeCell(form->DBGridDetail, form->AdsDetail, field, value);
    }
    static void type(TFmMenuList *form, QLineEdit *edit, const QString &text)
    {
        // The edit is marked modified before the binder commits, so the typed text reaches the
        // master row as a clerk's typing would.
        edit->setText(text);
        edit->setModified(true);
        form->binder()->commit();
    }
};

} // namespace

TEST_P(MenuListTest, LinesCostTheirPortionsAndPriceTheDish)
{
    TestDb t(backend());
    auto w = enter(t);
    QPointer<TFmMenuList> form = openWindow();
    ASSERT_TRUE(form);
    // Cost cards have no audit, so both audit actions stay hidden.
    EXPECT_FALSE(form->ActAudit->isVisible());
    EXPECT_FALSE(form->ActUnAudit->isVisible());

    form->ActNew->trigger();
    ASSERT_EQ(form->FEditModes, EmInsert);
    EXPECT_TRUE(form->AdsMaster->text(QStringLiteral("BillNo")).startsWith(QStringLiteral("CD240615")))
        << form->AdsMaster->text(QStringLiteral("BillNo")).toStdString();
    // A new card starts with a rate of 38, read as 38 percent by the sale price rule.
    EXPECT_EQ(form->AdsMaster->decimal(QStringLiteral("scrate")), Decimal(38));
    type(form, form->EdFName, str("青椒肉丝"));
    form->EdRefDept->setText(QStringLiteral("02"));
    // Setting the reference store shows its name as the tooltip, and lines take their purchase
    // price from its stock.
    form->setReferenceStore(form->EdRefDept->text());
    EXPECT_EQ(form->EdRefDept->toolTip(), str("厨房仓"));

    // A new line counts money until a goods item is entered.
    form->ActInsertSubExecute();
    // Before goods are entered the line counts money, in yuan, with kind 0 and cost method 0.
    EXPECT_EQ(form->AdsDetail->text(QStringLiteral("Unit")), str("元"));
    EXPECT_EQ(form->AdsDetail->integer(QStringLiteral("itype")), 0);
    EXPECT_EQ(form->AdsDetail->integer(QStringLiteral("icalc")), 0);
    // The lower-case code is found and stored as A1, with name, unit kg and the kitchen store's
    // price of 20 filled in.
    ASSERT_TRUE(typeCell(form, QStringLiteral("Goodsid"), QStringLiteral("a1")));
    EXPECT_EQ(form->AdsDetail->text(QStringLiteral("Goodsid")), QStringLiteral("A1"));
    EXPECT_EQ(form->AdsDetail->text(QStringLiteral("GoodsName")), str("猪肉"));
    EXPECT_EQ(form->AdsDetail->text(QStringLiteral("Unit")), QStringLiteral("kg"));
    EXPECT_EQ(form->AdsDetail->decimal(QStringLiteral("purprice")), Decimal(20));

    // Quantities per portion: each cost is quantity x purchase price.
    struct Step {
        // Each step types one field, then checks all three portion costs; for example qty2 0.8 at
        // a price of 20 gives a medium cost of 16.
        const char *field, *value, *small, *medium, *large;
    } steps[] = {
        {"Qty", "0.5", "10", "0", "0"},
        {"qty2", "0.8", "10", "16", "0"},
        {"qty3", "1.2", "10", "16", "24"},
        {"purprice", "25", "12.5", "20", "30"}, // a new purchase price recosts all three
    };
    for (const Step &s : steps) {
        ASSERT_TRUE(typeCell(form, QString::fromLatin1(s.field), QString::fromLatin1(s.value))) << s.field;
        EXPECT_EQ(form->AdsDetail->decimal(QStringLiteral("Price")), dec(s.small)) << s.field;
        EXPECT_EQ(form->AdsDetail->decimal(QStringLiteral("price2")), dec(s.medium)) << s.field;
        EXPECT_EQ(form->AdsDetail->decimal(QStringLiteral("price3")), dec(s.large)) << s.field;
    }
    // 12.5 / 0.38 = 32.9, 20 / 0.38 = 52.6, 30 / 0.38 = 78.9.
    EXPECT_EQ(form->AdsMaster->decimal(QStringLiteral("sprice")), Decimal(33));
    EXPECT_EQ(form->AdsMaster->decimal(QStringLiteral("sprice2")), Decimal(53));
    EXPECT_EQ(form->AdsMaster->decimal(QStringLiteral("sprice3")), Decimal(79));

    // A seasoning at a typed amount: its cost stands and joins the sums.
    form->ActInsertSubExecute();
    ASSERT_TRUE(typeCell(form, QStringLiteral("Goodsid"), QStringLiteral("C3")));
    EXPECT_EQ(form->AdsDetail->decimal(QStringLiteral("purprice")), Decimal()) << "no stock of it in the reference store";
    // Kind 2 switches the line to a typed cost (icalc 1), so price2 is entered as an amount, not
    // derived from a quantity.
    ASSERT_TRUE(typeCell(form, QStringLiteral("itype"), 2));
    EXPECT_EQ(form->AdsDetail->integer(QStringLiteral("icalc")), 1);
    ASSERT_TRUE(typeCell(form, QStringLiteral("price2"), QStringLiteral("1")));
    EXPECT_EQ(form->AdsMaster->decimal(QStringLiteral("sprice2")), Decimal(55)); // 21 / 0.38 = 55.26
    // Back to a main ingredient: costed by quantity again, the goods keep their unit.
    ASSERT_TRUE(typeCell(form, QStringLiteral("itype"), 0));
    EXPECT_EQ(form->AdsDetail->integer(QStringLiteral("icalc")), 0);
    EXPECT_EQ(form->AdsDetail->text(QStringLiteral("Unit")), str("瓶"));
    EXPECT_EQ(form->AdsDetail->decimal(QStringLiteral("price2")), Decimal(1)) << "a typed cost stands until a quantity changes";

    // Without a rate the prices are the clerk's.
    type(form, form->EdScrate, QStringLiteral("0"));
    // With the rate set to 0 just above, the typed 68 stays even after the qty2 change recosts the
    // line.
    type(form, form->EdSprice2, QStringLiteral("68"));
    ASSERT_TRUE(typeCell(form, QStringLiteral("qty2"), QStringLiteral("3")));
    EXPECT_EQ(form->AdsMaster->decimal(QStringLiteral("sprice2")), Decimal(68));

    form->ActSaveExecute();
    // Saving must return to browse mode; on failure the last message is printed.
    ASSERT_EQ(form->FEditModes, EmBrowse) << scripted->lastMessage().toStdString();
    const QString billNo = form->AdsMaster->text(QStringLiteral("BillNo"));
    EXPECT_EQ(t->scalar(QStringLiteral("select FName from FMenu where BillNo = ?"), {billNo}).toString(), str("青椒肉丝"));
    // price3 sums to line one's 30, so the seasoning adds nothing to the large portion.
    EXPECT_EQ(Decimal::fromVariant(t->scalar(QStringLiteral("select sum(price3) from FMenuDtl where BillNo = ?"), {billNo})),
              Decimal(30));
    // The seasoning keeps its goods unit when saved.
    EXPECT_EQ(t->scalar(QStringLiteral("select Unit from FMenuDtl where BillNo = ? and ItemNo = 2"), {billNo}).toString(), str("瓶"));
}

TEST_P(MenuListTest, WithoutReferenceStoreThePriceIsTyped)
{
    TestDb t(backend());
    auto w = enter(t);
    QPointer<TFmMenuList> form = openWindow();
    form->ActNew->trigger();
    type(form, form->EdFName, str("清炒青椒"));
    form->ActInsertSubExecute();
    ASSERT_TRUE(typeCell(form, QStringLiteral("Goodsid"), QStringLiteral("B2")));
    // With no reference store the purchase price stays empty until typed.
    EXPECT_EQ(form->AdsDetail->decimal(QStringLiteral("purprice")), Decimal());
    ASSERT_TRUE(typeCell(form, QStringLiteral("qty2"), QStringLiteral("2")));
    ASSERT_TRUE(typeCell(form, QStringLiteral("purprice"), QStringLiteral("3.8")));
    // 2 x 3.8 gives a medium cost of 7.6, and 7.6 / 0.38 is exactly 20 at the default rate of 38.
    EXPECT_EQ(form->AdsDetail->decimal(QStringLiteral("price2")), dec("7.6"));
    EXPECT_EQ(form->AdsMaster->decimal(QStringLiteral("sprice2")), Decimal(20));
    // A code that is no goods: the clerk declines the picker and the cell is cleared.
    form->ActInsertSubExecute();
    // The refusal of the picker is queued before the unknown code is typed.
    answer({MrNo});
    typeCell(form, QStringLiteral("Goodsid"), QStringLiteral("ZZZ"));
    EXPECT_TRUE(shown(str("没有找到[ZZZ]资料,是否调出选择资料框?")));
    EXPECT_TRUE(form->AdsDetail->text(QStringLiteral("Goodsid")).isEmpty());
}

STOREROOM_ALL_BACKENDS(MenuListTest);
