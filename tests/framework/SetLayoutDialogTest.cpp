/*
 * Drives the field-layout dialog TfmSetLayout through scripted handlers instead of a user, and
 * checks what it writes to an INI file and applies to grids. Each test builds grids over
 * StockInDtl in an empty SQLite database. SetUp registers the layout dialogs, and the scripted
 * handler runs when SetLayout opens the dialog. The saved layout is read from the section
 * kCollection plus ".dbgMain" as a ShowFields list and a FieldWidth list, each ending with a
 * comma. Both loadLayout and the dialog match those names to a grid's fields in any letter case.
 */
#include "CommonDialogs.h"
#include "DataSet.h"
#include "DbGridEhEx.h"
#include "FormServices.h"
#include "IniFile.h"
#include "Interaction.h"
#include "SetLayoutDialog.h"
#include "TestDb.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QTableWidget>
#include <QTemporaryDir>

using namespace storeroom;
using storeroom::test::TestDb;

namespace {

const QString kCollection = QStringLiteral("FmStockIn");

// A grid over the lines of stock-in bills; `columns` names and spells the fields.
struct GridOver {
    GridOver(Database &db, const QString &columns, const QString &name)
    {
        ds = std::make_unique<DataSet>(db);
        // columns goes straight into the select list, so aliases there set how the field names are
        // spelt; the grid's object name is the name its layout is saved under.
        ds->setSql(QStringLiteral("select ") + columns + QStringLiteral(" from StockInDtl"));
        ds->open();
        grid.setObjectName(name);
        grid.setDataSet(ds.get());
        grid.resize(800, 300);
    }
    std::unique_ptr<DataSet> ds;
    TDBGridehEx grid;
};

class SetLayoutDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Registers the dialog factories and points cfg at a fresh temporary directory, so no
        // layout file exists until a test saves one.
        registerLayoutDialogs(DialogRegistry::instance());
        cfg = dir.filePath(QStringLiteral("LayoutCfg.ini"));
    }
    // Undoes the DtlSetLayout registration after each test.
    void TearDown() override { DialogRegistry::instance().remove(DtlSetLayout); }

    bool openDialog(GridOver &g, const std::function<int(TfmSetLayout &)> &script)
    {
        // The handler, keyed by class name, runs script on the opened dialog and returns its
        // result; an object that is not a TfmSetLayout yields 0.
        interaction->dialogs.insert(QStringLiteral("TfmSetLayout"), [script](QObject *o) {
            auto *dialog = qobject_cast<TfmSetLayout *>(o);
            return dialog ? script(*dialog) : 0;
        });
        // One grid, with its object name as the tab caption and the captions string ending in ';'.
        return FormServices::SetLayout(cfg, kCollection, {&g.grid}, {g.grid.objectName()},
                                       g.grid.objectName() + u';');
    }

    QString saved(const QString &key) const
    {
        // Reads one key from the dbgMain section under kCollection.
        return IniFile(cfg).value(kCollection + QStringLiteral(".dbgMain"), key);
    }

    QTemporaryDir dir;
    QString cfg;
    ScopedScriptedInteraction interaction;
    TestDb t{Backend::SQLite, TestDb::Content::Empty};
};

TEST_F(SetLayoutDialogTest, SavedLayoutIsWrittenAppliedAndFitsAGridWithOtherLetterCase)
{
    GridOver a(t.db(), QStringLiteral("BillNo, ItemNo, Goodsid, Qty, Remark"), QStringLiteral("dbgMain"));
    const bool savedAny = openDialog(a, [](TfmSetLayout &d) {
        EXPECT_EQ(d.tabCount(), 1);
        EXPECT_EQ(d.tabCaption(0), QStringLiteral("dbgMain"));
        EXPECT_EQ(d.shownFields().join(u','), QStringLiteral("BillNo,ItemNo,Goodsid,Qty,Remark"));
        // Remark, selected by a lower-case name, moves up twice past Qty and Goodsid, and BillNo
        // cannot move. Hiding Goodsid leaves BillNo, ItemNo, Remark, Qty.
        d.selectShown({QStringLiteral("remark")});
        d.moveUp();
        d.moveUp();
        d.selectShown({QStringLiteral("BillNo")});
        d.moveUp(); // already first: nothing moves
        d.selectShown({QStringLiteral("Goodsid")});
        d.hideSelected();
        d.setFieldWidth(QStringLiteral("Qty"), 120);
        // The title names the last resized field and its width; a width of 64 is shown as
        // automatic instead of a number.
        EXPECT_EQ(d.windowTitle(), QStringLiteral("设置字段显示 -- [Qty(120)]"));
        d.setFieldWidth(QStringLiteral("ItemNo"), 64);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("设置字段显示 -- [ItemNo(自动)]"));
        EXPECT_EQ(d.hiddenFields(), QStringList{QStringLiteral("Goodsid")});
        EXPECT_TRUE(d.save());
        // After save, accepting asks nothing, as the empty message list confirms.
        d.accept(); // saved: closing asks nothing
        return 1;
    });
    EXPECT_TRUE(savedAny);
    EXPECT_TRUE(interaction->messages.isEmpty());
    EXPECT_EQ(saved(QStringLiteral("ShowFields")), QStringLiteral("BillNo,ItemNo,Remark,Qty,"));
    // Five items because the trailing comma leaves an empty last one; index 1 is ItemNo's 64 and
    // index 3 is Qty's 120.
    const QStringList widths = saved(QStringLiteral("FieldWidth")).split(u',');
    ASSERT_EQ(widths.size(), 5);
    EXPECT_EQ(widths[1], QStringLiteral("64"));
    EXPECT_EQ(widths[3], QStringLiteral("120"));

    // The screen's grid took the layout at once.
    EXPECT_EQ(a.grid.visibleFields().join(u','), QStringLiteral("BillNo,ItemNo,Remark,Qty"));
    EXPECT_EQ(a.grid.columnWidth(a.grid.columnOfField(QStringLiteral("Qty"))), 120);

    // Another grid whose fields are spelt in other letter case takes it too.
    GridOver b(t.db(), QStringLiteral("remark as REMARK, qty as qty, goodsid as GOODSID, itemno as itemno, billno as BILLNO"),
               QStringLiteral("dbgMain"));
    // b's aliases spell every field differently and list them in another order, yet loadLayout
    // restores the saved order and widths.
    ASSERT_TRUE(TfmSetLayout::loadLayout(b.grid, cfg, kCollection, QStringLiteral("dbgMain")));
    EXPECT_EQ(b.grid.visibleFields().join(u',').toLower(), QStringLiteral("billno,itemno,remark,qty"));
    EXPECT_EQ(b.grid.columnWidth(b.grid.columnOfField(QStringLiteral("QTY"))), 120);
    EXPECT_EQ(b.grid.columnWidth(b.grid.columnOfField(QStringLiteral("ItemNo"))), 64);
}

TEST_F(SetLayoutDialogTest, ClosingAsksOnlyAboutAChangedShownListAndCancelKeepsEverything)
{
    GridOver a(t.db(), QStringLiteral("BillNo, ItemNo, Qty"), QStringLiteral("dbgMain"));
    const QStringList before = a.grid.visibleFields();

    // A changed width alone is not noticed on closing and is lost.
    openDialog(a, [](TfmSetLayout &d) {
        d.setFieldWidth(QStringLiteral("Qty"), 150);
        d.reject();
        return 0;
    });
    EXPECT_TRUE(interaction->messages.isEmpty());
    // No file exists afterwards, so nothing was saved.
    EXPECT_FALSE(QFile::exists(cfg));

    // Hidden fields: "no" discards, "cancel" keeps the dialog open, "yes" saves.
    interaction->answers << MrCancel << MrNo;
    // Answers are used in order: the first close gets Cancel and the dialog stays open, the second
    // gets No and the change is discarded.
    openDialog(a, [](TfmSetLayout &d) {
        d.hideAll();
        d.reject();
        EXPECT_EQ(d.shownFields(), QStringList{}); // still open after cancel
        d.reject();
        return 0;
    });
    // Two questions, one for each close attempt; no file was written and the grid is unchanged.
    ASSERT_EQ(interaction->messages.size(), 2);
    EXPECT_EQ(interaction->messages[0].text, QStringLiteral("当前设置已改变，要保存当前设置吗？"));
    EXPECT_EQ(interaction->messages[0].caption, QStringLiteral("设置更改"));
    EXPECT_FALSE(QFile::exists(cfg));
    EXPECT_EQ(a.grid.visibleFields(), before);

    interaction->answers << MrYes;
    openDialog(a, [](TfmSetLayout &d) {
        d.selectShown({QStringLiteral("ItemNo")});
        d.hideSelected();
        d.restore(); // back to the grid as it is
        EXPECT_EQ(d.shownFields(), (QStringList{QStringLiteral("BillNo"), QStringLiteral("ItemNo"), QStringLiteral("Qty")}));
        d.selectShown({QStringLiteral("ItemNo")});
        d.hideSelected();
        d.reject();
        return 0;
    });
    // Yes on closing saved the shown list BillNo,Qty with its trailing comma and applied it to the
    // grid.
    EXPECT_EQ(saved(QStringLiteral("ShowFields")), QStringLiteral("BillNo,Qty,"));
    EXPECT_EQ(a.grid.visibleFields(), (QStringList{QStringLiteral("BillNo"), QStringLiteral("Qty")}));
}

TEST_F(SetLayoutDialogTest, ShowingHiddenFieldsAppendsThemAndSeveralGridsGetTabs)
{
    GridOver a(t.db(), QStringLiteral("BillNo, ItemNo, Qty"), QStringLiteral("dbgMain"));
    GridOver b(t.db(), QStringLiteral("BillNo, Remark"), QStringLiteral("dbgDetail"));
    // The applied layout shows Qty then BillNo, at widths 80 and 90, with ItemNo hidden.
    a.grid.applyColumnLayout({{QStringLiteral("Qty"), {}, 80, true}, {QStringLiteral("BillNo"), {}, 90, true}});
    interaction->answers << MrYes;
    // Registered directly because this test calls TfmSetLayout::SetLayout itself with two grids.
    interaction->dialogs.insert(QStringLiteral("TfmSetLayout"), [](QObject *o) {
        auto &d = *qobject_cast<TfmSetLayout *>(o);
        EXPECT_EQ(d.tabCount(), 2);
        // Tab captions come from the captions string split at ';', so tab 1 belongs to the detail
        // grid.
        EXPECT_EQ(d.tabCaption(1), QStringLiteral("明细"));
        EXPECT_EQ(d.shownWidths(), (QList<int>{80, 90}));
        d.showAll();
        EXPECT_EQ(d.shownFields().join(u','), QStringLiteral("Qty,BillNo,ItemNo"));
        // showAll appends the hidden ItemNo at the end with the width 64.
        EXPECT_EQ(d.shownWidths().last(), 64);
        // Dragging and sizing a column of the sample grid edits the shown list.
        auto *sample = d.findChild<QTableWidget *>(QStringLiteral("dbgSample"));
        // Moving header section 2 (ItemNo) to position 0 gives ItemNo, Qty, BillNo; resizing
        // section 1 (now Qty) to 150 then gives widths 64, 150, 90.
        sample->horizontalHeader()->moveSection(2, 0);
        QCoreApplication::processEvents();
        EXPECT_EQ(d.shownFields().join(u','), QStringLiteral("ItemNo,Qty,BillNo"));
        sample->horizontalHeader()->resizeSection(1, 150);
        EXPECT_EQ(d.shownWidths(), (QList<int>{64, 150, 90}));
        EXPECT_EQ(d.windowTitle(), QStringLiteral("设置字段显示 -- [Qty(150)]"));
        EXPECT_TRUE(d.selectTab(1)); // asks; "yes" saves the first grid
        EXPECT_EQ(d.shownFields().join(u','), QStringLiteral("BillNo,Remark"));
        return 0;
    });
    // Returns true even though the handler returns 0, once the tab switch has saved the first
    // grid.
    EXPECT_TRUE(TfmSetLayout::SetLayout(cfg, kCollection, {&a.grid, &b.grid},
                                        {QStringLiteral("dbgMain"), QStringLiteral("dbgDetail")},
                                        QStringLiteral("主表;明细;")));
    EXPECT_EQ(saved(QStringLiteral("ShowFields")), QStringLiteral("ItemNo,Qty,BillNo,"));
    EXPECT_EQ(saved(QStringLiteral("FieldWidth")), QStringLiteral("64,150,90,"));
    EXPECT_EQ(a.grid.visibleFields().join(u','), QStringLiteral("ItemNo,Qty,BillNo"));
}

TEST_F(SetLayoutDialogTest, WithoutAFileNameOnlyTheWarningShows)
{
    GridOver a(t.db(), QStringLiteral("BillNo"), QStringLiteral("dbgMain"));
    // An empty file name stops before any dialog: one warning with its caption, and a false
    // result.
    EXPECT_FALSE(TfmSetLayout::SetLayout(QString(), kCollection, {&a.grid}, {}, {}));
    EXPECT_TRUE(interaction->dialogsShown.isEmpty());
    ASSERT_EQ(interaction->messages.size(), 1);
    EXPECT_EQ(interaction->messages[0].text, QStringLiteral("找不到字段布局配置文件！"));
    EXPECT_EQ(interaction->messages[0].caption, QStringLiteral("消息"));
}

} // namespace
