/*
 * Tests the master-data rules and screens for goods, categories, departments, providers and
 * employees against a demo database on each backend, plus the code-tree builder on its own. Rule
 * functions in MasterDataRules are called directly on the connection, while screens are created,
 * given every right with allowAll, and driven by triggering their actions. The scripted
 * interaction plays each edit dialog through a handler registered under the dialog's class name
 * and answers questions from a queue. The helpers seed one reference row for a goods code in each
 * table that holds goods codes and then report which tables hold it, so a test can check that a
 * code change reached all of them or none.
 */
#include "MasterDataFixture.h"

#include "CodeTree.h"
#include "DataSet.h"
#include "DepartForm.h"
#include "FieldBinder.h"
#include "GoodsForm.h"
#include "MainKindsForm.h"
#include "MasterDataRules.h"
#include "ProviderForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPointer>
#include <QTreeWidget>

using namespace storeroom;
using namespace storeroom::test;

namespace {

// Empty subclass that names the suite while reusing the fixture's login, scripting and counting
// helpers.
class MasterDataScreensTest : public MasterDataTest {};

// One row naming the goods item in every table that holds goods codes.
void seedReferences(TestDb &t, const QString &goods)
{
    // Detail tables share one insert shape; %1 takes the table name and the goods code is bound as
    // a parameter.
    const QString detail = QStringLiteral("insert into %1 (BillNo, ItemNo, Goodsid, Unit) values ('T1', 1, ?, '个')");
    for (const char *table : {"StockRtnDtl", "StockReturnDtl", "StockBackDtl", "StockQumDtl", "StockOutDtl", "StockMoveDtl",
                              "StockInDtl", "StockCheckDtl", "purchaseDtl", "FMenuDtl"})
        t->exec(detail.arg(QString::fromLatin1(table)), {goods});
    // The remaining tables have their own key columns, so each gets its own insert, again with
    // exactly one row for the code.
    t->exec(QStringLiteral("insert into Quotedtl (billno, goodsid, unit) values ('Q1', ?, '个')"), {goods});
    t->exec(QStringLiteral("insert into providerQuo (provno, goodsid) values ('S001', ?)"), {goods});
    t->exec(QStringLiteral("insert into MonthGoods (YearMth, Deptid, Goodsid, Unit) values ('202401', '01', ?, '个')"), {goods});
    t->exec(QStringLiteral("insert into GoodsStock (Deptid, Goodsid, Unit) values ('01', ?, '个')"), {goods});
    t->exec(QStringLiteral("insert into GoodsinoutSum (sessionid, deptid, Goodsid, Unit) values ('s', '01', ?, '个')"), {goods});
    t->exec(QStringLiteral("insert into GoodsInout (Goodsid, Unit, Deptid, inoutid) values (?, '个', '01', 1)"), {goods});
}

// Tables where the code appears / the unit differs from the expected one.
QStringList tablesWith(TestDb &t, const QString &goods, const QStringList &tables = MasterDataRules::goodsCodeTables())
{
    // Keeps a table only when it holds exactly one row for the code; since seedReferences writes
    // one row per table, a missed, duplicated or leftover row drops the table out. The result
    // keeps the input order, so it can be compared with goodsCodeTables() directly.
    QStringList out;
    for (const QString &table : tables)
        if (t->scalar(QStringLiteral("select count(*) from %1 where Goodsid = ?").arg(table), {goods}).toInt() == 1) out << table;
    return out;
}
QStringList unitMismatches(TestDb &t, const QString &goods, const QString &unit)
{
    // Lists the unit tables where the code does not have exactly one row with the given unit; an
    // empty list means the unit change reached every table.
    QStringList out;
    for (const QString &table : MasterDataRules::goodsUnitTables())
        if (t->scalar(QStringLiteral("select count(*) from %1 where Goodsid = ? and Unit = ?").arg(table), {goods, unit}).toInt() != 1)
            out << table;
    return out;
}

void insertGoods(TestDb &t, const QString &code, const QString &unit)
{
    // A minimal in-use goods row under category 010101, enough for the rules and screens to find
    // it.
    t->exec(QStringLiteral("insert into Goods (Goodsid, GoodsKind, CName, Unit, bUse) values (?, '010101', '测试菜', ?, 1)"), {code, unit});
}

} // namespace

TEST(CodeTreeTest, ParentsByCodeAndAreasInAnyOrder)
{
    // Builds a category tree from flat rows and an area tree from parent links, then checks where
    // each item ended up.
    QTreeWidget tree;
    RowSet rows;
    rows.columns = {QStringLiteral("c"), QStringLiteral("n")};
    auto cols = std::make_shared<QHash<QString, int>>(QHash<QString, int>{{QStringLiteral("c"), 0}, {QStringLiteral("n"), 1}});
    // 0301 has no 03 row, so it is expected at the top of the widget with depth 0, beside the root
    // rather than under it.
    for (const char *c : {"01", "02", "0101", "0105", "0301", "010101"})
        rows.rows << Row(cols, {QString::fromLatin1(c), QStringLiteral("名")});
    auto *root = new QTreeWidgetItem(QStringList{QStringLiteral("全部")});
    tree.addTopLevelItem(root);
    // Rows are hung under the given root item, so a code with no parent code, such as 01, is
    // expected at depth 1.
    CodeTree::fill(&tree, rows, QStringLiteral("c"), QStringLiteral("n"), root);
    struct Case {
        const char *code;
        int depth;
    };
    // Depth counts ancestors: 01 under the root is 1, 0105 under 01 is 2, and 010101 under 0101 is
    // 3.
    for (const Case &c : {Case{"01", 1}, Case{"0105", 2}, Case{"010101", 3}, Case{"0301", 0}})
        EXPECT_EQ(CodeTree::depth(CodeTree::find(&tree, QString::fromLatin1(c.code))), c.depth) << c.code;

    // Children listed before their parents still hang under them; a loop goes to the top.
    QTreeWidget areas;
    RowSet a;
    auto acols = std::make_shared<QHash<QString, int>>(
        QHash<QString, int>{{QStringLiteral("areano"), 0}, {QStringLiteral("parentid"), 1}, {QStringLiteral("name"), 2}});
    // Each pair is area number and parent number; 5 has parent 0, which is no row, and 9 points to
    // the absent 44.
    for (auto [no, parent] : {std::pair{3, 2}, std::pair{2, 5}, std::pair{5, 0}, std::pair{7, 8}, std::pair{8, 7}, std::pair{9, 44}})
        a.rows << Row(acols, {no, parent, QStringLiteral("区")});
    CodeTree::fillAreas(&areas, a);
    // Worked depths: 5 is at the top with 0, 2 under it with 1 and 3 under 2 with 2, though 3 was
    // listed first; 9 goes to the top.
    for (auto [no, depth] : {std::pair{5, 0}, std::pair{2, 1}, std::pair{3, 2}, std::pair{9, 0}})
        EXPECT_EQ(CodeTree::depth(CodeTree::find(&areas, QString::number(no))), depth) << no;
    // Areas 7 and 8 point at each other; only their presence is checked, not their place.
    EXPECT_NE(CodeTree::find(&areas, QStringLiteral("7")), nullptr);
    EXPECT_NE(CodeTree::find(&areas, QStringLiteral("8")), nullptr);
}

TEST_P(MasterDataScreensTest, GoodsCodeChangeRewritesEveryTableOrNothing)
{
    TestDb t(backend(), TestDb::Content::Demo);
    insertGoods(t, QStringLiteral("X1"), QStringLiteral("个"));
    seedReferences(t, QStringLiteral("X1"));

    // The old code is given in lower case while the row holds X1; the test expects the rule to
    // match it regardless of case and rewrite every table.
    MasterDataRules::changeGoodsCode(t.db(), QStringLiteral("x1"), QStringLiteral("X2"));
    // Equal to the full list only if each table now holds exactly one row under X2.
    EXPECT_EQ(tablesWith(t, QStringLiteral("X2")), MasterDataRules::goodsCodeTables());
    EXPECT_TRUE(tablesWith(t, QStringLiteral("X1")).isEmpty());
    EXPECT_EQ(count(t, QStringLiteral("select count(*) from Goods where Goodsid = 'X2'")), 1);

    // A code that exists is refused before anything changes.
    try {
        MasterDataRules::changeGoodsCode(t.db(), QStringLiteral("X2"), QStringLiteral("01010100010000"));
        // Reached only when changeGoodsCode returned without throwing the expected Refusal.
        ADD_FAILURE() << "duplicate accepted";
    } catch (const Refusal &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("存在以下重编号物品,他们是:"))) << e.message().toStdString();
    }
    // A failure half-way leaves every table as it was.
    t->exec(QStringLiteral("drop table FMenuDtl"));
    // With FMenuDtl gone, rewriting that table fails, and the whole change is expected to surface
    // as a StoreroomError.
    EXPECT_THROW(MasterDataRules::changeGoodsCode(t.db(), QStringLiteral("X2"), QStringLiteral("X3")), StoreroomError);
    QStringList expected = MasterDataRules::goodsCodeTables();
    // The dropped table is left out of the checks, since querying it would itself fail.
    expected.removeAll(QStringLiteral("FMenuDtl"));
    // Every remaining table still holds its X2 row and none holds X3, so no partial change is
    // kept.
    EXPECT_EQ(tablesWith(t, QStringLiteral("X2"), expected), expected);
    for (const QString &table : expected)
        EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from %1 where Goodsid = 'X3'").arg(table)).toInt(), 0) << table.toStdString();
    EXPECT_EQ(count(t, QStringLiteral("select count(*) from Goods where Goodsid = 'X2'")), 1);
}

TEST_P(MasterDataScreensTest, GoodsDialogChangesCodeAndUnitTogether)
{
    TestDb t(backend(), TestDb::Content::Demo);
    auto w = enter(t);
    insertGoods(t, QStringLiteral("X1"), QStringLiteral("个"));
    seedReferences(t, QStringLiteral("X1"));
    // Opening the screen loads its list; locating X1 makes it the current row, which ActEdit then
    // edits.
    QPointer<TFmGoods> form = new TFmGoods;
    allowAll(form);
    ASSERT_TRUE(form->AdsMain->locate(QStringLiteral("Goodsid"), QStringLiteral("X1")));

    // Registers a dialog handler and triggers Edit. Code and unit are captured by value because
    // the handler is stored and runs after this lambda's arguments would be gone. MrYes is queued
    // for the code-change question, and Cancel is pressed whenever OK did not close the dialog, so
    // the modal run always ends.
    auto editTo = [&](const QString &code, const QString &unit) {
        scripted->dialogs.insert(QStringLiteral("TFmGoodsEd"), [&, code, unit](QObject *object) {
            auto *ed = static_cast<TFmGoodsEd *>(object);
            ed->dataSet()->setValue(QStringLiteral("Goodsid"), code);
            ed->dataSet()->setValue(QStringLiteral("Unit"), unit);
            scripted->answers.enqueue(MrYes); // the code-change question
            ed->ActOk->trigger();
            if (ed->modalResult() != ModalOk) ed->ActCancel->trigger();
            return ed->modalResult();
        });
        form->ActEdit->trigger();
        // Delivers deferred deletions and posted events queued while the dialog ran, before the
        // database is checked.
        processPosted();
    };
    editTo(QStringLiteral("X9"), QStringLiteral("箱"));
    EXPECT_EQ(tablesWith(t, QStringLiteral("X9")), MasterDataRules::goodsCodeTables());
    // An empty list means the new unit reached every unit table along with the new code.
    EXPECT_EQ(unitMismatches(t, QStringLiteral("X9"), QStringLiteral("箱")), QStringList());
    EXPECT_EQ(count(t, QStringLiteral("select count(*) from Goods where Goodsid = 'X9' and Unit = ?"), {QStringLiteral("箱")}), 1);

    // A failing table rolls back the goods row too, with the reason shown.
    t->exec(QStringLiteral("drop table StockRtnDtl"));
    scripted->clear();
    // The edit now fails on the dropped table, so the save is expected to be refused with a
    // message.
    editTo(QStringLiteral("X8"), QStringLiteral("盒"));
    EXPECT_TRUE(scripted->lastMessage().startsWith(QStringLiteral("保存数据失败"))) << scripted->lastMessage().toStdString();
    // The goods row and its stock row both still hold X9 and the old unit, so neither the code nor
    // the unit change was kept.
    EXPECT_EQ(count(t, QStringLiteral("select count(*) from Goods where Goodsid = 'X9' and Unit = ?"), {QStringLiteral("箱")}), 1);
    EXPECT_EQ(count(t, QStringLiteral("select count(*) from GoodsStock where Goodsid = 'X9' and Unit = ?"), {QStringLiteral("箱")}), 1);
    delete form;
}

// A code changed only in letter case is a change like any other: the question
// is asked and every reference follows, by the rule and through the dialog.
TEST_P(MasterDataScreensTest, GoodsCodeChangedOnlyInCaseRewritesReferences)
{
    TestDb t(backend(), TestDb::Content::Demo);
    auto w = enter(t);
    insertGoods(t, QStringLiteral("ab01"), QStringLiteral("个"));
    seedReferences(t, QStringLiteral("ab01"));

    // The rule is first called directly with a change that differs only in letter case.
    MasterDataRules::changeGoodsCode(t.db(), QStringLiteral("ab01"), QStringLiteral("Ab01"));
    EXPECT_EQ(tablesWith(t, QStringLiteral("Ab01")), MasterDataRules::goodsCodeTables());
    EXPECT_EQ(count(t, QStringLiteral("select count(*) from Goods where Goodsid = 'Ab01'")), 1);

    QPointer<TFmGoods> form = new TFmGoods;
    allowAll(form);
    ASSERT_TRUE(form->AdsMain->locate(QStringLiteral("Goodsid"), QStringLiteral("Ab01")));
    // The dialog then changes Ab01 to AB01, again answering yes to the code-change question.
    scripted->dialogs.insert(QStringLiteral("TFmGoodsEd"), [&](QObject *object) {
        auto *ed = static_cast<TFmGoodsEd *>(object);
        ed->dataSet()->setValue(QStringLiteral("Goodsid"), QStringLiteral("AB01"));
        scripted->answers.enqueue(MrYes); // the code-change question
        ed->ActOk->trigger();
        if (ed->modalResult() != ModalOk) ed->ActCancel->trigger();
        return ed->modalResult();
    });
    form->ActEdit->trigger();
    processPosted();
    // The queued MrYes is taken only if a question was asked, so an empty queue shows it was.
    EXPECT_TRUE(scripted->answers.isEmpty()) << "the code-change question was not asked";
    EXPECT_EQ(count(t, QStringLiteral("select count(*) from Goods where Goodsid = 'AB01'")), 1);
    EXPECT_EQ(tablesWith(t, QStringLiteral("AB01")), MasterDataRules::goodsCodeTables());
    // No table keeps the Ab01 spelling after the change.
    EXPECT_TRUE(tablesWith(t, QStringLiteral("Ab01")).isEmpty());

    // Another goods item with the same code in other letters is still a duplicate.
    insertGoods(t, QStringLiteral("cd02"), QStringLiteral("个"));
    // AB01 already exists, so cd02 to ab01 is expected to be refused as a duplicate though the
    // letters differ in case.
    EXPECT_THROW(MasterDataRules::changeGoodsCode(t.db(), QStringLiteral("cd02"), QStringLiteral("ab01")), Refusal);
    delete form;
}

// Codes typed by hand in the automatic pattern are skipped by the automatic
// numbering, which checks the code as it will be saved ("0000" appended).
TEST_P(MasterDataScreensTest, AutomaticGoodsCodesSkipCodesTypedByHand)
{
    TestDb t(backend(), TestDb::Content::Demo);
    auto w = enter(t);
    // The last automatic number stored for category 010101; ten characters are the six-character
    // category code and a four-digit sequence.
    const QString last = t->scalar(QStringLiteral("select max(MaxVal) from MaxBillNo where BillType = 'BGOODS' and MaxVal like '010101%'")).toString();
    ASSERT_EQ(last.size(), 10);
    // For example, a stored value ending in 0007 gives seq 7.
    const int seq = last.mid(6).toInt();
    // Pads the sequence to four digits and appends 0000: with seq 7, code(8) is 01010100080000,
    // fourteen characters.
    auto code = [](int n) { return QStringLiteral("010101%1").arg(n, 4, 10, QLatin1Char('0')) + QStringLiteral("0000"); };
    // The next two codes are taken by hand, so automatic numbering must skip to seq + 3.
    insertGoods(t, code(seq + 1), QStringLiteral("个"));
    insertGoods(t, code(seq + 2), QStringLiteral("个"));

    QString saved;
    scripted->dialogs.insert(QStringLiteral("TFmGoodsEd"), [&](QObject *object) {
        auto *ed = static_cast<TFmGoodsEd *>(object);
        // Records the code the dialog proposed on opening, before anything is changed.
        saved = ed->dataSet()->text(QStringLiteral("Goodsid"));
        // The name is set without notifying the dataset's listeners, as in the other dialog
        // handlers.
        ed->dataSet()->setValue(QStringLiteral("CName"), QStringLiteral("荸荠"), DataSet::Notify::No);
        ed->dataSet()->setValue(QStringLiteral("Unit"), QStringLiteral("斤"));
        ed->ActOk->trigger();
        if (ed->modalResult() != ModalOk) ed->ActCancel->trigger();
        return ed->modalResult();
    });
    QPointer<TFmGoods> f = new TFmGoods;
    allowAll(f);
    // Selecting the category first gives ActNew the node under which the new code is proposed.
    f->clickNode(CodeTree::find(f->tree, QStringLiteral("010101")));
    f->ActNew->trigger();
    processPosted();
    delete f;
    EXPECT_EQ(saved, code(seq + 3));
    // No duplicate-code refusal was shown, so the proposed code was free.
    EXPECT_FALSE(scripted->lastMessage().contains(QStringLiteral("重编号"))) << scripted->lastMessage().toStdString();
    // The pinyin initials are expected to be filled on save from the name.
    EXPECT_EQ(count(t, QStringLiteral("select count(*) from Goods where Goodsid = ? and Pym = 'BQ'"), {code(seq + 3)}), 1);
    // The next proposal skips the code just saved and moves to seq + 4.
    EXPECT_EQ(MasterDataRules::nextGoodsCode(t.db(), QStringLiteral("010101")), code(seq + 4));
}

// A query-dialog condition on the goods list: columns that Mainkinds shares
// are not ambiguous, and a tree click or refresh starts without it.
TEST_P(MasterDataScreensTest, GoodsListConditionsAndNewStatements)
{
    TestDb t(backend(), TestDb::Content::Demo);
    auto w = enter(t);
    insertGoods(t, QStringLiteral("X1"), QStringLiteral("个"));
    // The other condition columns are set on X1 so that a condition on them matches that row
    // alone.
    t->exec(QStringLiteral("update Goods set bUse = 0, Remark = '停用', Creater = 'admin' where Goodsid = 'X1'"));
    QPointer<TFmGoods> f = new TFmGoods;
    allowAll(f);
    const int all = f->AdsMain->rowCount();
    // Reopens the list with a parameterised condition and expects only X1 back; CreateTime is
    // expected empty on the inserted row.
    auto filter = [&] {
        f->AdsMain->close();
        f->AdsMain->setCondition(QStringLiteral("bUse = ? and Remark = ? and Creater = ? and CreateTime is null"),
                                 {0, QStringLiteral("停用"), QStringLiteral("admin")});
        f->AdsMain->open();
        EXPECT_EQ(f->AdsMain->rowCount(), 1);
        EXPECT_EQ(f->AdsMain->text(QStringLiteral("Goodsid")), QStringLiteral("X1"));
    };
    filter();
    // Refresh is expected to drop the condition and show every row again.
    f->ActRefresh->trigger();
    EXPECT_EQ(f->AdsMain->rowCount(), all);
    EXPECT_TRUE(f->AdsMain->condition().isEmpty());
    filter();
    // A tree click is also expected to drop the condition and list the goods whose category starts
    // with the clicked code.
    f->clickNode(CodeTree::find(f->tree, QStringLiteral("010101")));
    EXPECT_TRUE(f->AdsMain->condition().isEmpty());
    EXPECT_EQ(f->AdsMain->rowCount(), count(t, QStringLiteral("select count(*) from Goods where GoodsKind like '010101%'")));
    delete f;
}

TEST_P(MasterDataScreensTest, NewCodesUnderTheSelectedNode)
{
    TestDb t(backend(), TestDb::Content::Demo);
    auto w = enter(t);
    struct Case {
        const char *screen, *node;
        bool sub;
        const char *prefix;
        int length;
        const char *message;
    };
    // Fields are screen, selected node, whether a sub-node is added, expected prefix and length,
    // and an expected refusal. For example, kinds at 0101 with sub gives a six-character code
    // starting 0101, while without sub it gives a two-character top-level code; goods at 0101 is
    // refused with a message.
    const Case cases[] = {
        {"kinds", "01", true, "01", 4, nullptr},     {"kinds", "0101", true, "0101", 6, nullptr},
        {"kinds", "0101", false, "", 2, nullptr},     {"depart", "01", true, "01", 4, nullptr},
        {"depart", "02", false, "", 2, nullptr},      {"goods", "010101", false, "010101", 14, nullptr},
        {"goods", "0101", false, "", 0, "请选择你要新增物品的所属小类!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.screen) + " " + c.node);
        QString code, pym;
        // Builds a dialog handler that records the proposed key, sets a name, sets a unit only
        // where the dataset has that field, and presses OK, then Cancel if OK did not close the
        // dialog. Key and names are captured by value; code is captured by reference so the test
        // can read it afterwards.
        auto record = [&](const QString &key, const QString &nameField, const QString &name) {
            return [&, key, nameField, name](QObject *object) {
                auto *ed = static_cast<TFmBillBaseEd *>(object);
                code = ed->dataSet()->text(key);
                ed->dataSet()->setValue(nameField, name, DataSet::Notify::No);
                if (ed->dataSet()->hasField(QStringLiteral("Unit"))) ed->dataSet()->setValue(QStringLiteral("Unit"), QStringLiteral("斤"));
                ed->ActOk->trigger();
                if (ed->modalResult() != ModalOk) ed->ActCancel->trigger();
                return ed->modalResult();
            };
        };
        scripted->clear();
        const QString screen = QString::fromLatin1(c.screen);
        QString table, key;
        if (screen == QStringLiteral("kinds")) {
            QPointer<TFmMainKinds> f = new TFmMainKinds;
            allowAll(f);
            f->tree->setCurrentItem(CodeTree::find(f->tree, QString::fromLatin1(c.node)));
            scripted->dialogs.insert(QStringLiteral("TFmMainKindsEd"), record(QStringLiteral("KindId"), QStringLiteral("KindName"), QStringLiteral("新分类")));
            // newSub adds under the selected node; ActNew adds a node at the selected node's
            // level.
            c.sub ? f->newSub() : f->ActNew->trigger();
            table = QStringLiteral("Mainkinds"), key = QStringLiteral("KindId");
            delete f;
        } else if (screen == QStringLiteral("depart")) {
            QPointer<TFmDepart> f = new TFmDepart;
            allowAll(f);
            f->tree->setCurrentItem(CodeTree::find(f->tree, QString::fromLatin1(c.node)));
            scripted->dialogs.insert(QStringLiteral("TFmDepartsEd"), record(QStringLiteral("DepartId"), QStringLiteral("CName"), QStringLiteral("新部门")));
            c.sub ? f->newSub() : f->ActNew->trigger();
            table = QStringLiteral("Depart"), key = QStringLiteral("DepartId");
            delete f;
        } else {
            QPointer<TFmGoods> f = new TFmGoods;
            allowAll(f);
            f->clickNode(CodeTree::find(f->tree, QString::fromLatin1(c.node)));
            scripted->dialogs.insert(QStringLiteral("TFmGoodsEd"), record(QStringLiteral("Goodsid"), QStringLiteral("CName"), QStringLiteral("中国大米")));
            f->ActNew->trigger();
            table = QStringLiteral("Goods"), key = QStringLiteral("Goodsid");
            delete f;
        }
        processPosted();
        // In the refusal case no dialog opened, so no code was recorded; continue skips the checks
        // for saved rows.
        if (c.message) {
            ASSERT_FALSE(scripted->messages.isEmpty());
            EXPECT_EQ(scripted->messages.first().text, QString::fromUtf8(c.message));
            EXPECT_TRUE(code.isEmpty());
            continue;
        }
        EXPECT_TRUE(code.startsWith(QString::fromLatin1(c.prefix))) << code.toStdString();
        EXPECT_EQ(code.size(), c.length) << code.toStdString();
        // The proposed code was saved as exactly one row in the screen's table.
        EXPECT_EQ(count(t, QStringLiteral("select count(*) from %1 where %2 = ?").arg(table, key), {code}), 1) << code.toStdString();
        if (screen == QStringLiteral("goods")) {
            // Goods codes are expected to end in 0000, as the fourteen-character length in the
            // cases also needs.
            EXPECT_TRUE(code.endsWith(QStringLiteral("0000")));
            // Pinyin initials are filled on save when the name had none.
            EXPECT_EQ(t->scalar(QStringLiteral("select Pym from Goods where Goodsid = ?"), {code}).toString(), QStringLiteral("ZGDM"));
        }
        if (screen == QStringLiteral("depart")) {
            // A new department is expected to carry its code in deptid as well.
            EXPECT_EQ(t->scalar(QStringLiteral("select deptid from Depart where DepartId = ?"), {code}).toString(), code);
        }
    }
}

TEST_P(MasterDataScreensTest, DeletingWhatIsStillUsedIsRefused)
{
    TestDb t(backend(), TestDb::Content::Demo);
    auto w = enter(t);
    // FREE1 and the new department and provider have no references, while the stock row makes the
    // demo goods item in use.
    insertGoods(t, QStringLiteral("FREE1"), QStringLiteral("个"));
    t->exec(QStringLiteral("insert into GoodsStock (Deptid, Goodsid, Unit) values ('03', '01010100010000', '斤')"));
    t->exec(QStringLiteral("insert into Depart (DepartId, deptid, CName, bSys) values ('77', '77', '空部门', 0)"));
    t->exec(QStringLiteral("insert into Provider (ProvNo, ProvCName) values ('P77', '空供应商')"));
    struct Case {
        const char *kind, *code;
        bool used;
    };
    for (const Case &c : {Case{"depart", "01", true}, Case{"depart", "77", false}, Case{"goods", "01010100010000", true},
                          Case{"goods", "FREE1", false}, Case{"provider", "S001", true}, Case{"provider", "P77", false}}) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.code);
        const QString kind = QString::fromLatin1(c.kind), code = QString::fromLatin1(c.code);
        // Each rule returns a non-empty reason when the code is still referenced; the test expects
        // an empty one otherwise.
        const QString reason = kind == QStringLiteral("depart")  ? MasterDataRules::departInUse(t.db(), code)
                               : kind == QStringLiteral("goods") ? MasterDataRules::goodsInUse(t.db(), code)
                                                                 : MasterDataRules::providerInUse(t.db(), code);
        EXPECT_EQ(!reason.isEmpty(), c.used) << reason.toStdString();
        if (c.used) {
            EXPECT_TRUE(reason.endsWith(QStringLiteral("不能删除!")));
        }
    }

    // Through the screens: the refusal is shown and the row stays.
    scripted->clear();
    QPointer<TFmGoods> goods = new TFmGoods;
    allowAll(goods);
    ASSERT_TRUE(goods->AdsMain->locate(QStringLiteral("Goodsid"), QStringLiteral("01010100010000")));
    // No answer is queued for the item in use, since the refusal is expected before any
    // confirmation; the row must remain.
    goods->ActDelete->trigger();
    EXPECT_TRUE(scripted->lastMessage().startsWith(QStringLiteral("物品[01010100010000]已有")));
    EXPECT_EQ(count(t, QStringLiteral("select count(*) from Goods where Goodsid = '01010100010000'")), 1);
    ASSERT_TRUE(goods->AdsMain->locate(QStringLiteral("Goodsid"), QStringLiteral("FREE1")));
    // For the unused item a yes answers the delete question, and the row is expected to be gone.
    scripted->answers.enqueue(MrYes);
    goods->ActDelete->trigger();
    EXPECT_EQ(count(t, QStringLiteral("select count(*) from Goods where Goodsid = 'FREE1'")), 0);
    delete goods;

    QPointer<TFmDepart> depart = new TFmDepart;
    allowAll(depart);
    ASSERT_TRUE(depart->AdsMain->locate(QStringLiteral("DepartId"), QStringLiteral("01")));
    depart->ActDelete->trigger();
    EXPECT_TRUE(scripted->lastMessage().startsWith(QStringLiteral("部门[01]已有")));
    EXPECT_EQ(count(t, QStringLiteral("select count(*) from Depart where DepartId = '01'")), 1);
    delete depart;

    QPointer<TFmProvider> provider = new TFmProvider;
    allowAll(provider);
    ASSERT_TRUE(provider->AdsMain->locate(QStringLiteral("ProvNo"), QStringLiteral("S001")));
    provider->ActDelete->trigger();
    EXPECT_TRUE(scripted->lastMessage().startsWith(QStringLiteral("供应商[S001]已有")));
    EXPECT_EQ(count(t, QStringLiteral("select count(*) from Provider where ProvNo = 'S001'")), 1);
    delete provider;
}

TEST_P(MasterDataScreensTest, EditDialogsRefuseBadCodes)
{
    TestDb t(backend(), TestDb::Content::Demo);
    auto w = enter(t);
    struct Case {
        const char *code;
        const char *message;
    };
    // Counted first so that the final check shows neither refused employee was saved.
    const int employees = count(t, QStringLiteral("select count(*) from Employees"));
    // Employees: the code is required and unique (letter case ignored).
    for (const Case &c : {Case{"", "员工编码不能为空!"}, Case{"1001", "员工编号重复,请重新输入!"}}) {
        SCOPED_TRACE(c.code);
        QPointer<TFmEmployees> f = new TFmEmployees;
        allowAll(f);
        scripted->clear();
        // Checks that the code editor is enabled while inserting, sets the code and a name, and
        // presses OK; the dialog is expected to stay open, so it is then cancelled.
        scripted->dialogs.insert(QStringLiteral("TFmEmployeesEd"), [&](QObject *object) {
            auto *ed = static_cast<TFmEmployeesEd *>(object);
            EXPECT_TRUE(ed->EdEmpNo->parentWidget()->isEnabled()) << "the code is typed while inserting";
            ed->dataSet()->setValue(QStringLiteral("EmpNo"), QString::fromLatin1(c.code));
            ed->dataSet()->setValue(QStringLiteral("EmpCName"), QStringLiteral("新人"));
            ed->ActOk->trigger();
            EXPECT_EQ(ed->modalResult(), MrNone);
            ed->ActCancel->trigger();
            return int(ModalCancel);
        });
        f->ActNew->trigger();
        // The last message is the refusal for that case's code.
        EXPECT_EQ(scripted->lastMessage(), QString::fromUtf8(c.message));
        delete f;
    }
    EXPECT_EQ(count(t, QStringLiteral("select count(*) from Employees")), employees);

    // Goods: a typed code that exists is refused with the clashing item; a
    // similar name asks before going on.
    QPointer<TFmGoods> goods = new TFmGoods;
    allowAll(goods);
    scripted->clear();
    scripted->dialogs.insert(QStringLiteral("TFmGoodsEd"), [&](QObject *object) {
        auto *ed = static_cast<TFmGoodsEd *>(object);
        // Clicking ckAuto is expected to enable the code editor so a code can be typed by hand.
        ed->ckAuto->click();
        EXPECT_TRUE(ed->EdGoodsid->parentWidget()->isEnabled());
        ed->dataSet()->setValue(QStringLiteral("Goodsid"), QStringLiteral("01010100010000"));
        ed->dataSet()->setValue(QStringLiteral("GoodsKind"), QStringLiteral("010101"));
        ed->dataSet()->setValue(QStringLiteral("Unit"), QStringLiteral("斤"));
        ed->EdCName->setText(QStringLiteral("白菜"));
        scripted->answers.enqueue(MrNo);
        // A no answer to the similar-name question is expected to make the name check return false
        // after listing the similar item.
        EXPECT_FALSE(ed->EdCNameExit());
        EXPECT_TRUE(scripted->lastMessage().contains(QStringLiteral("编号:01010100010000  名称:大白菜")));
        ed->dataSet()->setValue(QStringLiteral("CName"), QStringLiteral("白菜"));
        // The typed code exists already, so OK is expected to be refused and the dialog to stay
        // open.
        ed->ActOk->trigger();
        EXPECT_EQ(ed->modalResult(), MrNone);
        ed->ActCancel->trigger();
        return int(ModalCancel);
    });
    goods->ActNew->trigger();
    EXPECT_TRUE(scripted->lastMessage().startsWith(QStringLiteral("存在以下重编号物品,他们是:"))) << scripted->lastMessage().toStdString();
    // No goods row with the typed name was saved.
    EXPECT_EQ(count(t, QStringLiteral("select count(*) from Goods where CName = ?"), {QStringLiteral("白菜")}), 0);
    delete goods;
}

// Instantiates every TEST_P of the suite once per backend the macro lists.
STOREROOM_ALL_BACKENDS(MasterDataScreensTest);
