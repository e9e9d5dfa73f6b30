/*
 * Drives the quick goods-entry dialog and the goods drop-down list against a demo database on each
 * backend, with every message and modal dialog handled by the fixture's scripted interaction. Each
 * test logs in through enter(), then fills the dialog's fields directly and calls its confirm,
 * lookup or drop-down methods instead of typing into a shown window. Checks read both the messages
 * the scripted interaction recorded and the rows left in the test database, so each test covers
 * what the operator would see and what was stored.
 */
#include "DataSet.h"
#include "GoodsDropDown.h"
#include "InputGoodsDialog.h"
#include "MasterDataFixture.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QPointer>

using namespace storeroom;
using namespace storeroom::test;

namespace {

// Empty subclass gives these parameterised tests their own suite name while reusing
// MasterDataTest's login, counting and scripting helpers.
class InputGoodsTest : public MasterDataTest {};

TEST_P(InputGoodsTest, RefusesIncompleteOrDuplicateGoods)
{
    TestDb t(backend(), TestDb::Content::Demo);
    auto w = enter(t);
    // Delete-on-close is turned off so closing the dialog does not destroy it; the test deletes it
    // itself at the end.
    QPointer<TFmInputGoods> f = new TFmInputGoods;
    f->setAttribute(Qt::WA_DeleteOnClose, false);
    // A demo item whose name is reused at the end to trigger the duplicate check; the assert stops
    // the test early if the demo data lacks it.
    const QString existing = t->scalar(QStringLiteral("select CName from Goods where Goodsid = '01010100010000'")).toString();
    ASSERT_FALSE(existing.isEmpty());

    struct Case {
        const char *name, *unit, *kind, *message;
    };
    // Each case leaves exactly one required field empty, and the test expects confirm() to refuse
    // with a single message naming that field.
    const Case cases[] = {
        {"", "斤", "010101", "物品名称不能为空"},
        {"新物品", "", "010101", "单位不能为空!"},
        {"新物品", "斤", "", "物品分类不能为空"},
    };
    // Taken before any attempt so the final count can show that no refused case inserted a row.
    const int before = count(t, QStringLiteral("select count(*) from Goods"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        f->EdName->setText(QString::fromUtf8(c.name));
        f->CbUnit->setEditText(QString::fromUtf8(c.unit));
        f->EdKind->setText(QString::fromUtf8(c.kind));
        // A code is filled in every case so that only the emptied field can be the reason for
        // refusal.
        f->EdGoodsid->setText(QStringLiteral("X1"));
        // Clearing first makes the size check count only this attempt's messages.
        scripted->clear();
        EXPECT_FALSE(f->confirm());
        ASSERT_EQ(scripted->messages.size(), 1);
        EXPECT_EQ(scripted->messages.first().text, QString::fromUtf8(c.message));
    }

    // The same name in other letter case lists the goods already on file.
    f->EdName->setText(existing.toUpper());
    f->CbUnit->setEditText(QStringLiteral("斤"));
    f->EdKind->setText(QStringLiteral("010101"));
    scripted->clear();
    EXPECT_FALSE(f->confirm());
    ASSERT_EQ(scripted->messages.size(), 1);
    EXPECT_TRUE(scripted->messages.first().text.startsWith(QStringLiteral("存在以下重复物品资料:")));
    EXPECT_TRUE(scripted->messages.first().text.contains(QStringLiteral("编号：01010100010000 物品名称:")));
    // Same count as before: neither the incomplete cases nor the duplicate name added a goods row.
    EXPECT_EQ(count(t, QStringLiteral("select count(*) from Goods")), before);
    delete f;
}

TEST_P(InputGoodsTest, SavesWithCodeUnderCategoryAndPinyin)
{
    TestDb t(backend(), TestDb::Content::Demo);
    auto w = enter(t);
    QString code;
    // Called in place of the operator while run() shows the dialog modally; the value it returns
    // is taken as the dialog's result.
    scripted->dialogs[QStringLiteral("TFmInputGoods")] = [](QObject *dialog) {
        auto *f = qobject_cast<TFmInputGoods *>(dialog);
        // The test expects run() to trim the spaces around the name it is given and to fill the
        // pinyin initials from it.
        EXPECT_EQ(f->EdName->text(), QStringLiteral("樱桃萝卜苗"));
        EXPECT_EQ(f->EdPym->text(), QStringLiteral("YTLBM"));
        EXPECT_GT(f->CbUnit->count(), 1);   // units already in use are offered
        // A store-room that does not exist is cleared with a message.
        f->EdDeptid->setText(QStringLiteral("nope"));
        // Called directly as the store-room editor's exit handler would be; the unknown code is
        // expected to be cleared with one message, which the check after run() counts.
        f->lookUpDepart();
        EXPECT_TRUE(f->EdDeptid->text().isEmpty());
        f->EdDeptid->setText(QStringLiteral("01"));
        f->lookUpDepart();
        EXPECT_FALSE(f->EdDeptName->text().isEmpty());
        f->EdKind->setText(QStringLiteral("010101"));
        // Looking up the category is expected to propose a goods code that begins with the
        // category code.
        f->lookUpKind();
        EXPECT_TRUE(f->EdGoodsid->text().startsWith(QStringLiteral("010101")));
        f->CbUnit->setEditText(QStringLiteral("斤"));
        EXPECT_TRUE(f->confirm());
        return 1;
    };
    // run() returns true on save and hands back the new goods code through its out parameter.
    ASSERT_TRUE(TFmInputGoods::run(QStringLiteral(" 樱桃萝卜苗 "), code));
    ASSERT_FALSE(code.isEmpty());
    const auto row = t->selectOne(QStringLiteral("select CName, Unit, Pym, Deptid, GoodsKind, bStock, bUse from Goods where Goodsid = ?"),
                                  {code});
    ASSERT_TRUE(row);
    EXPECT_EQ(row->text(QStringLiteral("CName")), QStringLiteral("樱桃萝卜苗"));
    EXPECT_EQ(row->text(QStringLiteral("Pym")), QStringLiteral("YTLBM"));
    EXPECT_EQ(row->text(QStringLiteral("GoodsKind")), QStringLiteral("010101"));
    EXPECT_EQ(row->text(QStringLiteral("Deptid")), QStringLiteral("01"));
    EXPECT_TRUE(row->flag(QStringLiteral("bStock")) && row->flag(QStringLiteral("bUse")));
    EXPECT_EQ(scripted->messages.size(), 1);   // only the missing store-room
    EXPECT_EQ(scripted->messages.first().text, QStringLiteral("没有找到相关的库存点资料!"));
}

TEST_P(InputGoodsTest, DropDownListNarrowsAndTakesARow)
{
    TestDb t(backend(), TestDb::Content::Demo);
    auto w = enter(t);
    // Taking one demo item out of use lets the count check show that rows with bUse = 0 are left
    // out of the list.
    t->exec(QStringLiteral("update Goods set bUse = 0 where Goodsid = '01010100020000'"));
    QString id, name;
    // Runs when DropDown() shows the list; it captures the database by reference to compare row
    // counts.
    scripted->dialogs[QStringLiteral("TFmGoodsInfo")] = [&](QObject *dialog) {
        auto *f = qobject_cast<TFmGoodsInfo *>(dialog);
        // Opened on the cell's code; goods not in use are not listed.
        EXPECT_EQ(f->AdsGoods->text(QStringLiteral("goodsid")), QStringLiteral("01010100030000"));
        EXPECT_EQ(f->shownRows(), count(t, QStringLiteral("select count(*) from Goods where bUse = 1")));
        // Searching for the out-of-use code must find nothing, since that row is not loaded at
        // all.
        f->EdSearch->setText(QStringLiteral("01010100020000"));
        EXPECT_EQ(f->shownRows(), 0);
        // The current row's pinyin in lower case is expected to still match, so the search ignores
        // letter case.
        f->EdSearch->setText(f->AdsGoods->text(QStringLiteral("pym")).toLower());
        EXPECT_GE(f->shownRows(), 1);
        // Either reading of a polyphonic character finds the goods (茄子 stored as QZ).
        for (const char *typed : {"qz", "JZ"}) {
            f->EdSearch->setText(QString::fromLatin1(typed));
            bool found = false;
            // shownRows() only counts, so this loop checks that the wanted code is among the rows
            // left visible.
            for (int r = 0; r < f->AdsGoods->rowCount(); ++r)
                found = found || (!f->DbgGoods->isRowHidden(r) && f->AdsGoods->valueAt(r, 0).toString() == QStringLiteral("01010300030000"));
            EXPECT_TRUE(found) << typed;
        }
        // Enter in the search box with one row left takes it.
        f->EdSearch->setText(QStringLiteral("01010100050000"));
        EXPECT_EQ(f->shownRows(), 1);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(f->EdSearch, &enter);
        // Returning the dialog's own result lets DropDown() see whether Return took a row.
        return f->modalResult();
    };
    QPointer<TFmGoodsInfo> f = new TFmGoodsInfo;
    // DropDown() is given the cell's current code and, on success, fills id and name from the row
    // that was taken.
    ASSERT_TRUE(f->DropDown(QRect(), QStringLiteral("01010100030000"), id, name));
    EXPECT_EQ(id, QStringLiteral("01010100050000"));
    EXPECT_EQ(name, t->scalar(QStringLiteral("select CName from Goods where Goodsid = '01010100050000'")).toString());
    delete f;
}

// Instantiates every TEST_P of the suite once per backend the macro lists.
STOREROOM_ALL_BACKENDS(InputGoodsTest);

} // namespace
