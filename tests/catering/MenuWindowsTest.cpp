/*
 * Checks the menu query and menu type windows over rows inserted by each test. The query window
 * filters dishes by whether they have recipe lines and by a code typed into its code box. The type
 * window builds a tree from two-digit code levels, lists the clicked node with its descendants,
 * enables sub-types only above the third level and proposes the next free code for a new sub-type.
 */
#include "BillWindowTest.h"
#include "CodeTree.h"
#include "MenuForms.h"
#include "MenuQueryForm.h"
#include "MenuTypeForm.h"

#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTreeWidget>

using namespace storeroom;
using namespace storeroom::test;

namespace {

class MenuWindowsTest : public BillWindowTest {
protected:
    std::unique_ptr<TfmMain> enter(TestDb &t)
    {
        auto w = login(t, {601, 603});
        registerMenuForms(FormRegistry::instance());
        return w;
    }
};

// Reads one field from every row of a data set as text, in row order, so a result can be compared
// as a list.
QStringList column(DataSet &ds, const QString &field)
{
    QStringList values;
    for (int row = 0; row < ds.rowCount(); ++row) values << ds.valueAt(row, ds.fieldIndex(field)).toString();
    return values;
}

} // namespace

TEST_P(MenuWindowsTest, QueryTellsDishesWithAndWithoutRecipes)
{
    TestDb t(backend());
    auto w = enter(t);
    t->exec(QStringLiteral("insert into FMenu (BillNo, FName, fMenuId) values ('CD1', '青椒肉丝', 'M01'), ('CD2', '清蒸鱼', 'M02'), "
                           "('CD3', '白米饭', 'M03')"));
    // Only CD1 and CD3 get recipe lines; CD2 has none.
    t->exec(QStringLiteral("insert into FMenuDtl (BillNo, ItemNo, Goodsid, Qty) values ('CD1', 1, 'A1', 1), ('CD3', 1, 'B1', 1)"));
    QPointer<TFmQueryMenuList> form = openWindow<TFmQueryMenuList>(603);
    ASSERT_TRUE(form);
    struct Case {
        const char *radio;
        QStringList dishes;
    } cases[] = {{"Rb0", {"CD1", "CD2", "CD3"}}, {"Rb1", {"CD2"}}, {"Rb2", {"CD1", "CD3"}}};
    // Rb0 lists all dishes, Rb1 those without recipe lines and Rb2 those with them.
    for (const Case &c : cases) {
        auto *radio = form->findChild<QRadioButton *>(QString::fromLatin1(c.radio));
        ASSERT_TRUE(radio) << c.radio;
        radio->setChecked(true);
        ASSERT_TRUE(form->runQuery());
        EXPECT_EQ(column(*form->AdsQueryData, QStringLiteral("BillNo")), c.dishes) << c.radio;
    }
    form->findChild<QRadioButton *>(QStringLiteral("Rb0"))->setChecked(true);
    // Lower-case "m02" still finds the dish of M02.
    form->codeBox(QStringLiteral("FMenuid"))->setText(QStringLiteral("m02"));
    ASSERT_TRUE(form->runQuery());
    EXPECT_EQ(column(*form->AdsQueryData, QStringLiteral("BillNo")), QStringList{QStringLiteral("CD2")});
    form->close();
}

TEST_P(MenuWindowsTest, TypesFormATreeOfThreeLevels)
{
    TestDb t(backend());
    auto w = enter(t);
    t->exec(QStringLiteral("insert into FMenuType (FMenuId, FTypeName) values ('01', '热菜'), ('0101', '川菜'), ('010101', '麻辣'), "
                           "('02', '凉菜')"));
    QPointer<TFmMenuType> form = openWindow<TFmMenuType>(601);
    ASSERT_TRUE(form);
    ASSERT_EQ(form->tree->topLevelItemCount(), 2);
    QTreeWidgetItem *third = CodeTree::find(form->tree, QStringLiteral("010101"));
    ASSERT_TRUE(third);
    EXPECT_EQ(third->text(0), str("[010101]麻辣"));
    // Depth counts from zero at the top level, so a third-level node has depth 2.
    EXPECT_EQ(CodeTree::depth(third), 2);
    struct Case {
        const char *node;
        bool subType;
        int listed;
    } cases[] = {{"01", true, 3}, {"0101", true, 2}, {"010101", false, 1}, {"02", true, 1}};
    // Clicking a node lists it with its descendants: "01" shows itself, "0101" and "010101", so 3
    // rows.
    for (const Case &c : cases) {
        form->clickNode(CodeTree::find(form->tree, QString::fromLatin1(c.node)));
        form->treeMenuAboutToShow();
        EXPECT_EQ(form->Menu2->isEnabled(), c.subType) << c.node;
        EXPECT_EQ(form->AdsMain->rowCount(), c.listed) << c.node;
    }
    // A sub-type under "0101" takes the next two digits.
    form->clickNode(CodeTree::find(form->tree, QStringLiteral("0101")));
    QString offered;
    // The dialog hook records the code the new-type dialog offers, then cancels, so nothing is
    // saved.
    scripted->dialogs.insert(QStringLiteral("FMenuTypeEd"), [&offered](QObject *dialog) {
        offered = static_cast<TFMenuTypeEd *>(dialog)->EdFMenuId->text();
        return int(ModalCancel);
    });
    form->newSub();
    // "010101" is taken, so the next code under "0101" is "010102".
    EXPECT_EQ(offered, QStringLiteral("010102"));
    form->close();
}

STOREROOM_ALL_BACKENDS(MenuWindowsTest);
