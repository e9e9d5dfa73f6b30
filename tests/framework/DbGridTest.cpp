/*
 * Checks the data-aware grid TDBGridehEx against a data set of bill lines, for the backend given
 * by the parameterized BackendTest fixture. The tests cover four areas: footer totals that follow
 * edits, appends and deletes; column sorting and the two-way link between the grid's current index
 * and the data set's current row; column layouts matched to fields by name in any letter case; and
 * Enter-key movement that skips columns the grid will not edit. Each test builds an empty
 * database, fills it with test::fillLines and opens it with test::openLines. It then attaches the
 * data set with setDataSet before calling anything else on the grid.
 */
#include "DataSet.h"
#include "DataSetFixture.h"
#include "DataSetModel.h"
#include "DbGridEhEx.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>

using namespace storeroom;
using storeroom::test::TestDb;

namespace {

class DbGridTest : public test::BackendTest {};

TEST_P(DbGridTest, FooterShowsCaptionSumsWithTheColumnsDecimalsAndCounts)
{
    TestDb t(backend(), TestDb::Content::Empty);
    test::fillLines(t.db());
    auto ds = test::openLines(t.db());
    // With two display decimals the Qty sum is formatted as 8.50, while Amount keeps its own
    // decimals and shows four places.
    ds->field(QStringLiteral("Qty")).displayDecimals = 2;
    TDBGridehEx grid;
    grid.setDataSet(ds.get());

    // Two field names but only one kind: the call is refused and no footer is set up, so the two
    // lists must have matching lengths.
    EXPECT_FALSE(grid.setFooters({QStringLiteral("GoodsName"), QStringLiteral("Qty")}, {FooterKind::Caption}));
    EXPECT_FALSE(grid.hasFooter());

    // Names match fields in any letter case, and an unknown field still takes a slot, with an
    // empty footer text.
    ASSERT_TRUE(grid.setFooters({QStringLiteral("goodsname"), QStringLiteral("QTY"), QStringLiteral("Amount"),
                                 QStringLiteral("Remark"), QStringLiteral("NoSuchField")},
                                {FooterKind::Caption, FooterKind::Sum, FooterKind::Sum, FooterKind::Count,
                                 FooterKind::Sum}));
    EXPECT_TRUE(grid.hasFooter());
    struct Case { const char *field; const char *text; };
    // The fixture's quantities are 2.5, 5 and 1, so the sum is 8.50, and Remark is set on all
    // three lines, so its count is 3; a Caption footer shows fixed text rather than a value.
    const Case expected[] = {{"GoodsName", "合计:"}, {"Qty", "8.50"}, {"Amount", "34.2500"}, {"Remark", "3"},
                             {"NoSuchField", ""}};
    for (const Case &c : expected)
        EXPECT_EQ(grid.footerText(QString::fromLatin1(c.field)), QString::fromUtf8(c.text)) << c.field;

    // Totals follow the data: a changed quantity, a new line and a deleted one.
    ASSERT_TRUE(ds->setValue(QStringLiteral("Qty"), QStringLiteral("3.125")));
    // Row 0 goes from 2.5 to 3.125, so 3.125 + 5 + 1 = 9.125, shown rounded to two places as 9.13.
    EXPECT_EQ(grid.footerText(QStringLiteral("Qty")), QStringLiteral("9.13"));
    ASSERT_TRUE(ds->append());
    ds->setValue(QStringLiteral("Qty"), 1);
    // The appended line adds 1, giving 10.125, shown as 10.13; it has no Remark, so the Remark
    // count stays 3.
    EXPECT_EQ(grid.footerText(QStringLiteral("Qty")), QStringLiteral("10.13"));
    EXPECT_EQ(grid.footerText(QStringLiteral("Remark")), QStringLiteral("3"));
    // The first delete removes the appended current line and the second removes row 0 (3.125),
    // leaving 5 + 1 = 6.00 and two remarks.
    ASSERT_TRUE(ds->deleteRow());
    ASSERT_TRUE(ds->first());
    ASSERT_TRUE(ds->deleteRow());
    EXPECT_EQ(grid.footerText(QStringLiteral("Qty")), QStringLiteral("6.00"));
    EXPECT_EQ(grid.footerText(QStringLiteral("Remark")), QStringLiteral("2"));
}

TEST_P(DbGridTest, ClickingATitleSortsAndTheCurrentLineIsHighlighted)
{
    TestDb t(backend(), TestDb::Content::Empty);
    test::fillLines(t.db());
    auto ds = test::openLines(t.db());
    TDBGridehEx grid;
    grid.setDataSet(ds.get());
    grid.setRowColors(QColor(Qt::white), QColor(Qt::lightGray));
    grid.setCurrentLineColor(QColor(Qt::yellow));
    grid.setTitleColor(QColor(Qt::cyan));

    // columnOfField finds Price from lower case; the sort reorders the data set itself, since the
    // loop reads ItemNo through the data set by row.
    grid.sortByColumn(grid.columnOfField(QStringLiteral("price")), Qt::AscendingOrder);
    QList<qlonglong> order;
    for (int r = 0; r < ds->rowCount(); ++r) order << ds->valueAt(r, ds->fieldIndex(QStringLiteral("ItemNo"))).toLongLong();
    EXPECT_EQ(order, (QList<qlonglong>{2, 3, 1}));
    // With no caption set, the header shows the field name.
    EXPECT_EQ(grid.model()->headerData(grid.columnOfField(QStringLiteral("Qty")), Qt::Horizontal).toString(),
              QStringLiteral("Qty"));

    ASSERT_TRUE(ds->moveTo(1));
    EXPECT_EQ(grid.currentIndex().row(), 1) << "the grid follows the data set";
    // Rows alternate white and light gray starting at row 0, and the current row takes the
    // current-line color instead; row 1 returns to light gray once the grid moves to row 2.
    EXPECT_EQ(grid.rowColor(1), QColor(Qt::yellow));
    EXPECT_EQ(grid.rowColor(0), QColor(Qt::white));
    EXPECT_EQ(grid.rowColor(2), QColor(Qt::white));
    grid.setCurrentIndex(grid.model()->index(2, 0));
    EXPECT_EQ(ds->currentRow(), 2) << "and the data set follows the grid";
    EXPECT_EQ(grid.rowColor(1), QColor(Qt::lightGray));
    EXPECT_EQ(grid.titleColor(), QColor(Qt::cyan));

    // Captions come from the fields.
    ds->field(QStringLiteral("Qty")).caption = QStringLiteral("数量");
    // The new caption reaches the header once notifyFieldsChanged has been called.
    ds->notifyFieldsChanged();
    EXPECT_EQ(grid.model()->headerData(grid.columnOfField(QStringLiteral("Qty")), Qt::Horizontal).toString(),
              QStringLiteral("数量"));
}

TEST_P(DbGridTest, LayoutsApplyByFieldNameInAnyLetterCase)
{
    TestDb t(backend(), TestDb::Content::Empty);
    test::fillLines(t.db());
    auto ds = test::openLines(t.db());
    TDBGridehEx grid;
    grid.setDataSet(ds.get());

    // Only listed fields stay visible, reported in the data set's own spelling. NOSUCH is skipped,
    // ItemNo takes the given title, and remark is listed but hidden.
    grid.applyColumnLayout({{QStringLiteral("goodsid"), {}, 80, true},
                            {QStringLiteral("NOSUCH"), {}, 50, true},
                            {QStringLiteral("ITEMNO"), QStringLiteral("序号"), 0, true},
                            {QStringLiteral("remark"), {}, 90, false}});
    EXPECT_EQ(grid.visibleFields(), (QStringList{QStringLiteral("Goodsid"), QStringLiteral("ItemNo")}));
    EXPECT_EQ(grid.columnWidth(grid.columnOfField(QStringLiteral("Goodsid"))), 80);
    EXPECT_EQ(grid.model()->headerData(grid.columnOfField(QStringLiteral("ItemNo")), Qt::Horizontal).toString(),
              QStringLiteral("序号"));

    // columnLayout returns one entry per data-set field, hidden ones included. The checked entries
    // follow the applied order: Goodsid at width 80, the visible ItemNo, then a hidden entry.
    const QList<ColumnLayout> saved = grid.columnLayout();
    ASSERT_EQ(saved.size(), ds->fieldCount());
    EXPECT_EQ(saved[0].fieldName, QStringLiteral("Goodsid"));
    EXPECT_EQ(saved[0].width, 80);
    EXPECT_TRUE(saved[1].visible);
    EXPECT_FALSE(saved[2].visible);

    // The saved list applied to a fresh grid gives the same columns.
    TDBGridehEx other;
    // A second grid over the same data set, given the saved list, shows the same visible fields.
    other.setDataSet(ds.get());
    other.applyColumnLayout(saved);
    EXPECT_EQ(other.visibleFields(), grid.visibleFields());
}

TEST_P(DbGridTest, EnterMovesToTheNextEditableCellAndReadOnlyColumnsRefuseEdits)
{
    TestDb t(backend(), TestDb::Content::Empty);
    test::fillLines(t.db());
    auto ds = test::openLines(t.db());
    TDBGridehEx grid;
    grid.setDataSet(ds.get());
    // Five visible columns in this order; ItemNo, Unit and Price are then made read-only, ItemNo
    // through a lower-case name.
    grid.applyColumnLayout({{QStringLiteral("ItemNo"), {}, 40, true},
                            {QStringLiteral("GoodsName"), {}, 100, true},
                            {QStringLiteral("Unit"), {}, 40, true},
                            {QStringLiteral("Qty"), {}, 60, true},
                            {QStringLiteral("Price"), {}, 60, true}});
    grid.setColumnReadOnly(QStringLiteral("itemno"), true);
    grid.setColumnReadOnly(QStringLiteral("Unit"), true);
    grid.setColumnReadOnly(QStringLiteral("Price"), true);
    const int qty = grid.columnOfField(QStringLiteral("Qty"));

    grid.setCurrentIndex(grid.model()->index(0, grid.columnOfField(QStringLiteral("ItemNo"))));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&grid, &enter);
    // From ItemNo, Enter passes GoodsName (a looked-up column) and the read-only Unit, and stops
    // at Qty.
    EXPECT_EQ(grid.currentIndex(), grid.model()->index(0, qty)) << "skips the looked-up name and read-only unit";
    // From Qty the rest of the line is the read-only Price, so the cursor wraps to row 1 and,
    // skipping ItemNo, GoodsName and Unit again, lands on Qty.
    QApplication::sendEvent(&grid, &enter);
    EXPECT_EQ(grid.currentIndex(), grid.model()->index(1, qty)) << "wraps to the next line";

    // Enter in an open editor takes the text and moves on as well.
    grid.show();
    // The grid is shown first so edit opens a QLineEdit under the viewport, which findChild then
    // locates.
    grid.edit(grid.currentIndex());
    auto *editor = grid.viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("12.5"));
    QKeyEvent enterInEditor(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(editor, &enterInEditor);
    // Pending events are run so the commit and the move are done before the checks: 12.5 in row 1
    // and the cursor on row 2.
    QCoreApplication::processEvents();
    EXPECT_EQ(ds->valueAt(1, qty).value<Decimal>(), Decimal::fromString(QStringLiteral("12.5")));
    EXPECT_EQ(grid.currentIndex(), grid.model()->index(2, qty));

    EXPECT_TRUE(grid.isColumnReadOnly(QStringLiteral("PRICE")));
    // setData through the model honors the column's read-only flag: Price refuses 9, while Qty
    // takes "4" and stores it as Decimal 4.
    EXPECT_FALSE(grid.model()->setData(grid.model()->index(1, grid.columnOfField(QStringLiteral("Price"))), 9));
    EXPECT_TRUE(grid.model()->setData(grid.model()->index(1, qty), QStringLiteral("4")));
    EXPECT_EQ(ds->valueAt(1, qty).value<Decimal>(), Decimal(4));

    // Per-line editability: the column opens again for a line that allows it.
    grid.setColumnReadOnly(QStringLiteral("Price"), false);
    // Once the flag is cleared, the same write to Price goes through.
    EXPECT_TRUE(grid.model()->setData(grid.model()->index(1, grid.columnOfField(QStringLiteral("Price"))), 9));
}

STOREROOM_ALL_BACKENDS(DbGridTest);

} // namespace
