/*
 * Tests the goods, store-room, area, employee and supplier pickers against the demo database for
 * each backend the suite is instantiated with. Each test builds a TestDb with demo content, enters
 * the main window and adds or changes rows. It then either drives a picker directly, by building
 * the form, filling its widgets, calling its handlers and reading AdsMain, or goes through
 * ICommonFunction. In that second case a callback in scripted->dialogs, keyed by the form's class
 * name, must be registered before the call; it works the modal dialog and returns its modal
 * result.
 */
#include "MasterDataFixture.h"

#include "CodeTree.h"
#include "DataSet.h"
#include "DbGridEhEx.h"
#include "GoodsForm.h"
#include "ICommonFunction.h"
#include "ProviderForm.h"
#include "SelectGoodsForm.h"
#include "SelectTreeForms.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QRegularExpression>
#include <QPointer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using namespace storeroom;
using namespace storeroom::test;

namespace {

// An empty fixture that gives these parameterised tests their own suite name over MasterDataTest.
class PickerTest : public MasterDataTest {};

// Returns one field of every row as strings, in row order, so whole result lists can be compared
// or searched; the field index is looked up once.
QStringList column(DataSet *ds, const QString &field)
{
    QStringList out;
    const int f = ds->fieldIndex(field);
    for (int r = 0; r < ds->rowCount(); ++r) out << ds->valueAt(r, f).toString();
    return out;
}

} // namespace

TEST_P(PickerTest, GoodsPickerFilters)
{
    TestDb t(backend(), TestDb::Content::Demo);
    auto w = enter(t);
    // Z1 has both bar codes and store-room 02, Z2 has no bar codes and store-room 03, and Z3 has a
    // bar code made of wildcard characters and an empty store-room, which the store-room check
    // below counts as kept anywhere.
    t->exec(QStringLiteral("insert into Goods (Goodsid, GoodsKind, CName, Pym, BarCode1, Barcode2, Deptid, Unit, bUse) values "
                           "('Z1', '010101', '中国大米', 'ZGDM', 'ZZ123', '6901999', '02', '袋', 1), "
                           "('Z2', '0201', '早稻米', 'ZDM', null, null, '03', '袋', 1), "
                           "('Z3', '0201', '糙米', 'CM', 'A%_1', null, '', '袋', 1)"));
    QPointer<TFmSelectGoodsinfo> f = new TFmSelectGoodsinfo;
    // The unfiltered row count is the baseline that later shows a filter has been lifted; more
    // than 300 proves the demo goods were loaded.
    const int all = f->AdsMain->rowCount();
    ASSERT_GT(all, 300);

    struct Case {
        const char *what, *text;
        std::function<bool(DataSet *)> check;
    };
    // codesAre demands exactly these codes in this order, while codesInclude only asks for
    // membership, for demo goods where other rows may also match.
    auto codesAre = [](QStringList expected) {
        return [expected](DataSet *ds) { return column(ds, QStringLiteral("Goodsid")) == expected; };
    };
    auto codesInclude = [](QString code) {
        return [code](DataSet *ds) { return column(ds, QStringLiteral("Goodsid")).contains(code); };
    };
    const Case cases[] = {
        {"kind", "0101", [](DataSet *ds) {
             const QStringList kinds = column(ds, QStringLiteral("GoodsKind"));
             // Every kind must start with 0101 and at least one row must come back, since an empty
             // result would pass the prefix test on its own.
             return !kinds.isEmpty() && kinds.filter(QRegularExpression(QStringLiteral("^0101"))).size() == kinds.size();
         }},
        {"pym", "zgd", codesAre({QStringLiteral("Z1")})},
        {"barcode", "999", codesAre({QStringLiteral("Z1")})},   // the second bar code alone suffices
        {"barcode", "zz12", codesAre({QStringLiteral("Z1")})},
        {"barcode", "%_", codesAre({QStringLiteral("Z3")})},    // wildcards are plain text
        {"name", "米", [](DataSet *ds) { return column(ds, QStringLiteral("Goodsid")).contains(QStringLiteral("Z2")); }},
        {"code", "z2", codesAre({QStringLiteral("Z2")})},
        // The demo's 茄子 and 干海参 by their stored codes and by other readings.
        {"pym", "qz", codesInclude(QStringLiteral("01010300030000"))},
        {"pym", "JZ", codesInclude(QStringLiteral("01010300030000"))},
        {"pym", "hs", codesInclude(QStringLiteral("01050200070000"))},
        {"pym", "HC", codesInclude(QStringLiteral("01050200070000"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + c.text);
        // Chooses the edit box from the case name; any name not listed, here "code", falls through
        // to edGoodsid.
        QLineEdit *box = QString::fromLatin1(c.what) == QStringLiteral("kind")  ? f->edKind
                         : QString::fromLatin1(c.what) == QStringLiteral("pym") ? f->edPym
                         : QString::fromLatin1(c.what) == QStringLiteral("barcode") ? f->edBarCode
                         : QString::fromLatin1(c.what) == QStringLiteral("name")    ? f->edGoodsName
                                                                                   : f->edGoodsid;
        box->setText(QString::fromUtf8(c.text));
        f->ActSearchExecute();
        EXPECT_TRUE(c.check(f->AdsMain));
        // Clearing the box after each search keeps the cases independent, because otherwise each
        // condition would stay and narrow the next case.
        box->clear();
    }

    // Store-room restriction: its own goods and those kept anywhere; the empty entry lifts it.
    const int store = f->CmbDeptid->findData(QStringLiteral("02"));
    // Greater than 0 rules out both a missing entry (-1) and index 0, which is the empty entry
    // that lifts the restriction.
    ASSERT_GT(store, 0);
    f->CmbDeptid->setCurrentIndex(store);
    f->CmbDeptidChange();
    const QStringList depts = column(f->AdsMain, QStringLiteral("Deptid"));
    EXPECT_TRUE(depts.contains(QStringLiteral("02")));
    // Every row must belong to store-room 02 or to none, so Z3 (empty) stays in and Z2 (03) drops
    // out.
    for (const QString &d : depts) EXPECT_TRUE(d.isEmpty() || d == QStringLiteral("02")) << d.toStdString();
    EXPECT_TRUE(column(f->AdsMain, QStringLiteral("Goodsid")).contains(QStringLiteral("Z3")));
    EXPECT_FALSE(column(f->AdsMain, QStringLiteral("Goodsid")).contains(QStringLiteral("Z2")));
    f->CmbDeptid->setCurrentIndex(0);
    f->CmbDeptidChange();
    // Going back to the empty entry must bring back exactly the full count.
    EXPECT_EQ(f->AdsMain->rowCount(), all);

    // The category tree narrows by prefix; the filter query lifts it.
    f->tvMainkindsInfo->setCurrentItem(CodeTree::find(f->tvMainkindsInfo, QStringLiteral("02")));
    // Choosing node 02 and calling the click handler keeps only kinds that start with 02; running
    // ActSearchExecute with empty boxes then shows the tree no longer narrows the list.
    f->tvMainkindsInfoClick();
    for (const QString &k : column(f->AdsMain, QStringLiteral("GoodsKind"))) EXPECT_TRUE(k.startsWith(QStringLiteral("02")));
    f->ActSearchExecute();
    EXPECT_EQ(f->AdsMain->rowCount(), all);

    // Search box: first row whose code, names, pinyin or bar codes begin with the text.
    f->edSearch->setText(QStringLiteral("zgd"));
    // The search box moves the current row instead of filtering; "zgd" reaches Z1 through its
    // pinyin ZGDM, so case is ignored.
    f->edSearchChange();
    EXPECT_EQ(f->AdsMain->text(QStringLiteral("Goodsid")), QStringLiteral("Z1"));
    delete f;

    // Through the service: the picker bound to a store-room returns the chosen row.
    scripted->dialogs.insert(QStringLiteral("TFmSelectGoodsinfo"), [](QObject *object) {
        // The callback runs while the service shows the picker modally, and its return value
        // becomes the dialog's result.
        auto *p = static_cast<TFmSelectGoodsinfo *>(object);
        // A picker has no module: its commands are enabled as designed.
        for (TxAction *a : {p->ActSearch, p->ActExportData, p->ActLayout})
            EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
        // The store-room box is disabled because the service call below binds the picker to
        // store-room 02.
        EXPECT_FALSE(p->CmbDeptid->isEnabled());
        EXPECT_TRUE(p->AdsMain->locate(QStringLiteral("Goodsid"), QStringLiteral("Z1")));
        // Locating Z1 makes it the current row, and ActExit then accepts that row.
        p->ActExit->trigger();
        return p->modalResult();
    });
    QString goods, name, unit, specs, pdc;
    // The chosen goods' code, name and unit come back through the reference arguments; specs and
    // pdc are not checked here.
    ASSERT_TRUE(w->GetFunction()->SelectGoodsinfo(goods, name, unit, specs, pdc, QStringLiteral("02")));
    EXPECT_EQ(goods, QStringLiteral("Z1"));
    EXPECT_EQ(name, QStringLiteral("中国大米"));
    EXPECT_EQ(unit, QStringLiteral("袋"));

    // The goods search hands its hits to the picker (third form).
    scripted->dialogs.insert(QStringLiteral("TFmSelectGoodsinfo"), [](QObject *object) {
        auto *p = static_cast<TFmSelectGoodsinfo *>(object);
        // The picker lists only the codes passed in the seventh argument, in the order given;
        // last() then chooses Z3.
        EXPECT_EQ(column(p->AdsMain, QStringLiteral("Goodsid")), (QStringList{QStringLiteral("Z2"), QStringLiteral("Z3")}));
        p->AdsMain->last();
        p->ActExit->trigger();
        return p->modalResult();
    });
    // Six empty strings come before the code list; after the dialog, element 0 holds the chosen
    // goods code.
    QVariantList args{QString(), QString(), QString(), QString(), QString(), QString(),
                      QStringList{QStringLiteral("Z2"), QStringLiteral("Z3")}};
    ASSERT_TRUE(w->GetFunction()->OpenDialog(DtlGetGoods, args).toBool());
    EXPECT_EQ(args.value(0).toString(), QStringLiteral("Z3"));
}

TEST_P(PickerTest, DepartmentPickerFollowsStoreRights)
{
    TestDb t(backend(), TestDb::Content::Demo);
    auto w = enter(t);
    // 0301 sits under 03 by code prefix, 0401 has no parent 04 and so stays top-level, and 88 is a
    // system row (bSys 1).
    t->exec(QStringLiteral("insert into Depart (DepartId, deptid, CName, bSys) values ('0301', '0301', '分仓', 0), "
                           "('0401', '0401', '孤儿', 0), ('88', '88', '系统', 1)"));
    struct Case {
        bool all;
        const char *list;
        QStringList expected;   // top-level codes
        QStringList nested;     // codes below a parent
    };
    // With bckAcc false, only the store-rooms in the semicolon list appear, so 02 is missing from
    // the first case; an empty list yields an empty tree.
    const Case cases[] = {
        {false, "01;03;0301;0401", {QStringLiteral("01"), QStringLiteral("03"), QStringLiteral("0401")}, {QStringLiteral("0301")}},
        {false, "", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.list);
        w->GetLogonInfo()->bckAcc = c.all;
        w->GetLogonInfo()->sCkAcclst = QString::fromLatin1(c.list);
        QPointer<TFmSelectDepartInfo> f = new TFmSelectDepartInfo;
        QStringList top, nested;
        // The iterator walks the tree in display order, so top holds top-level codes in the order
        // shown and nested holds those under a parent.
        for (QTreeWidgetItemIterator it(f->tree); *it; ++it)
            ((*it)->parent() ? nested : top) << CodeTree::code(*it);
        EXPECT_EQ(top, c.expected);
        EXPECT_EQ(nested, c.nested);
        delete f;
    }
    // Full store access applies for the service runs below, yet row 88 must still be left out.
    w->GetLogonInfo()->bckAcc = true;
    scripted->dialogs.insert(QStringLiteral("TFmSelectDepartInfo"), [](QObject *object) {
        auto *p = static_cast<TFmSelectDepartInfo *>(object);
        EXPECT_EQ(CodeTree::find(p->tree, QStringLiteral("88")), nullptr) << "system rows are never offered";
        p->tree->setCurrentItem(CodeTree::find(p->tree, QStringLiteral("02")));
        p->ActExit->trigger();
        return p->modalResult();
    });
    QString id, name;
    ASSERT_TRUE(w->GetFunction()->SelectDepartInfo(id, name));
    EXPECT_EQ(id, QStringLiteral("02"));
    // The id and name come from the demo's row 02.
    EXPECT_EQ(name, QStringLiteral("厨房仓"));
    // The choice is remembered for the next time.
    scripted->dialogs.insert(QStringLiteral("TFmSelectDepartInfo"), [](QObject *object) {
        // The remembered choice makes 02 current when the picker opens again; cancelling makes
        // SelectDepartInfo return false.
        auto *p = static_cast<TFmSelectDepartInfo *>(object);
        EXPECT_EQ(CodeTree::code(p->tree->currentItem()), QStringLiteral("02"));
        return int(ModalCancel);
    });
    EXPECT_FALSE(w->GetFunction()->SelectDepartInfo(id, name));
}

TEST_P(PickerTest, GoodsPickerShowsStockAndPricesOfTheCurrentGoods)
{
    TestDb t(backend(), TestDb::Content::Demo);
    auto w = enter(t);
    const QString goods = QStringLiteral("01010100010000");
    t->exec(QStringLiteral("update Goods set Price = 3.5, Price1 = 4.25 where Goodsid = ?"), {goods});
    // Two stock rows for the same goods: quantity 10 + 2.5 = 12.5 and amount 12 + 3.75 = 15.75,
    // the footer totals checked below.
    t->exec(QStringLiteral("insert into GoodsStock (FDate, Deptid, Goodsid, Unit, Qty, Price, Amount) values "
                           "(?, '01', ?, '斤', 10, 1.2, 12), (?, '02', ?, '斤', 2.5, 1.5, 3.75)"),
            {QDateTime(QDate(2024, 5, 1), QTime()), goods, QDateTime(QDate(2024, 5, 2), QTime()), goods});
    QPointer<TFmSelectGoodsinfo> f = new TFmSelectGoodsinfo;
    // The goods must be current before page 1 is shown, so the stock grid lists this goods.
    ASSERT_TRUE(f->AdsMain->locate(QStringLiteral("Goodsid"), goods));
    f->PageMain->setCurrentIndex(1);
    ASSERT_EQ(f->AdsStock->rowCount(), 2);
    // A fraction in a later row (SQLite returns whole numbers as integers) still counts.
    EXPECT_EQ(Decimal::fromString(f->DbgStock->footerText(QStringLiteral("Qty"))), Decimal::fromString(QStringLiteral("12.5")));
    EXPECT_EQ(Decimal::fromString(f->DbgStock->footerText(QStringLiteral("Amount"))), Decimal::fromString(QStringLiteral("15.75")));
    // Page 2 shows the prices set by the update above.
    f->PageMain->setCurrentIndex(2);
    EXPECT_EQ(f->EdPrice->text(), QStringLiteral("3.5"));
    EXPECT_EQ(f->EdPrice1->text(), QStringLiteral("4.25"));
    delete f;
}

TEST_P(PickerTest, RegeneratingPinyinOverwritesOnlyWhenConfirmed)
{
    TestDb t(backend(), TestDb::Content::Demo);
    auto w = enter(t);
    // Every row starts with a wrong pinyin, so any row that is regenerated no longer matches
    // 'WRONG'.
    t->exec(QStringLiteral("update Goods set Pym = 'WRONG'"));
    QPointer<TFmGoods> form = new TFmGoods;
    allowAll(form);
    // Each queued answer is taken by the confirmation ActGenPYExecute asks for: No must leave
    // every row as it was, and Yes must replace all of them.
    for (int answer : {MrNo, MrYes}) {
        scripted->answers.enqueue(answer);
        form->ActGenPYExecute();
        const int wrong = count(t, QStringLiteral("select count(*) from Goods where Pym = 'WRONG'"));
        if (answer == MrNo) EXPECT_EQ(wrong, count(t, QStringLiteral("select count(*) from Goods")));
        else EXPECT_EQ(wrong, 0);
    }
    // Checks one goods' regenerated pinyin against a fixed value.
    EXPECT_EQ(t->scalar(QStringLiteral("select Pym from Goods where Goodsid = '01010100010000'")).toString(), QStringLiteral("DBC"));
    delete form;
}

// Instantiates PickerTest for the backends this macro covers.
STOREROOM_ALL_BACKENDS(PickerTest);

TEST_P(PickerTest, ListScreensAsPickers)
{
    TestDb t(backend(), TestDb::Content::Demo);
    auto w = enter(t);
    ICommonFunction *f = w->GetFunction();
    // iStat 0 marks employee 1002 as one the employee picker must no longer offer.
    t->exec(QStringLiteral("update Employees set iStat = 0 where EmpNo = '1002'"));
    // Areas whose rows come before their parents' are still offered.
    t->exec(QStringLiteral("insert into Area (AreaNo, Name, Parentid) values (90, '子区', 91), (91, '父区', 0)"));

    scripted->dialogs.insert(QStringLiteral("TFmEmployees"), [](QObject *object) {
        // The employee list is reached through its base class TFmBillBaseFmEx, which provides
        // AdsMain and ActExit.
        auto *p = static_cast<TFmBillBaseFmEx *>(object);
        EXPECT_FALSE(p->AdsMain->locate(QStringLiteral("EmpNo"), QStringLiteral("1002"))) << "who left is not offered";
        EXPECT_TRUE(p->AdsMain->locate(QStringLiteral("EmpNo"), QStringLiteral("1001")));
        p->ActExit->trigger();
        return p->modalResult();
    });
    QString code, name;
    ASSERT_TRUE(f->SelectEmpInfo(code, name));
    EXPECT_EQ(code, QStringLiteral("1001"));
    EXPECT_EQ(name, QStringLiteral("王建国"));

    scripted->dialogs.insert(QStringLiteral("TFmProvider"), [](QObject *object) {
        auto *p = static_cast<TFmProvider *>(object);
        // Typing "s00" and calling the change handler jumps to the first match, S001.
        type(p->edSearch, QStringLiteral("s00"));
        p->edSearchChange();
        EXPECT_EQ(p->AdsMain->text(QStringLiteral("ProvNo")), QStringLiteral("S001"));
        type(p->edSearch, QStringLiteral("阳澄湖"));
        // The first Return narrows the list to the one supplier matching the text, and the second
        // Return picks it without ActExit, so modalResult is already set.
        p->edSearchReturn(); // narrows to one row
        EXPECT_EQ(p->AdsMain->rowCount(), 1);
        p->edSearchReturn(); // a single row is picked at once
        return p->modalResult();
    });
    ASSERT_TRUE(f->SelectProvInfo(code, name));
    EXPECT_EQ(code, QStringLiteral("S004"));

    scripted->dialogs.insert(QStringLiteral("TFmSelectAreaInfo"), [](QObject *object) {
        auto *p = static_cast<TFmSelectAreaInfo *>(object);
        QTreeWidgetItem *child = CodeTree::find(p->tvAreaNo, QStringLiteral("90"));
        // Area 90 must hang under 91 even though its row was inserted first.
        EXPECT_TRUE(child && CodeTree::code(child->parent()) == QStringLiteral("91"));
        p->tvAreaNo->setCurrentItem(child);
        p->ActExit->trigger();
        return p->modalResult();
    });
    int area = 0;
    // The area code comes back as an int, together with its name.
    ASSERT_TRUE(f->SelectAreaInfo(area, name));
    EXPECT_EQ(area, 90);
    EXPECT_EQ(name, QStringLiteral("子区"));
}
