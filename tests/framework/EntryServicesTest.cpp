// The grid and message-box services that keep typing safe: totals of the
// rows shown, refusals shown once, an editor's F4 before any shortcut, and
// message boxes that copy their text and keep their line breaks.
#include "DataSet.h"
#include "DataSetFixture.h"
#include "DataSetModel.h"
#include "DbGridEhEx.h"
#include "Interaction.h"
#include "WidgetInteraction.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMessageBox>

using namespace storeroom;
using storeroom::test::TestDb;

namespace {

class EntryServicesTest : public test::BackendTest {};

TEST_P(EntryServicesTest, FooterTotalsFollowTheRowsAFilterShows)
{
    TestDb t(backend(), TestDb::Content::Empty);
    test::fillLines(t.db());
    auto ds = test::openLines(t.db());
    ds->field(QStringLiteral("Qty")).displayDecimals = 2;
    TDBGridehEx grid;
    grid.setDataSet(ds.get());
    // Sum on Qty and Count on Goodsid; before anything is hidden the sum is 2.5 + 5 + 1 = 8.50.
    grid.setFooters({QStringLiteral("Qty"), QStringLiteral("Goodsid")}, {FooterKind::Sum, FooterKind::Count});
    ASSERT_EQ(grid.footerText(QStringLiteral("Qty")), QStringLiteral("8.50"));
    grid.setRowHidden(0, true); // a filter leaves G2 and the third line
    // Events are run before reading, so the footer is checked after the hide has been handled.
    QApplication::processEvents();
    // Hiding row 0 drops its 2.5, giving 5 + 1 = 6.00, and the count falls by one, so totals cover
    // only the rows shown.
    EXPECT_EQ(grid.footerText(QStringLiteral("Qty")), QStringLiteral("6.00"));
    EXPECT_EQ(grid.footerText(QStringLiteral("Goodsid")), QString::number(ds->rowCount() - 1));
    grid.setRowHidden(0, false);
    QApplication::processEvents();
    // Showing the row again brings back the full 8.50.
    EXPECT_EQ(grid.footerText(QStringLiteral("Qty")), QStringLiteral("8.50"));
}

TEST_P(EntryServicesTest, ARefusalAlreadyShownIsNotShownAgain)
{
    TestDb t(backend(), TestDb::Content::Empty);
    test::fillLines(t.db());
    auto ds = test::openLines(t.db());
    // For the life of this scope, messages go to the scripted interaction and are recorded rather
    // than shown.
    ScopedScriptedInteraction scripted;
    // For a negative Qty the handler shows its own box through refuseShown. Above 1000 it throws a
    // plain Refusal and leaves the showing to whoever catches it.
    ds->onFieldChange(QStringLiteral("Qty"), [](DataSet &d, const QString &) {
        if (d.decimal(QStringLiteral("Qty")) < Decimal()) refuseShown(QStringLiteral("数量不能小于零!"));
        if (d.decimal(QStringLiteral("Qty")) > Decimal(1000)) throw Refusal(QStringLiteral("数量太大"));
    });
    DataSetModel model(ds.get());
    QStringList reported;
    // Collects each refusal the model asks the grid to show; a refusal the handler already showed
    // must not arrive here.
    QObject::connect(&model, &DataSetModel::refused, [&reported](const QString &r) { reported << r; });
    const QModelIndex qty = model.index(0, model.columnOfField(QStringLiteral("Qty")));
    struct Case {
        const char *typed;
        int boxes;      // boxes the handler itself showed
        int reports;    // refusals the grid is asked to show
    };
    // -1 gives one box and no report, 5000 gives no box and one report, and 3 gives neither.
    const Case cases[] = {{"-1", 1, 0}, {"5000", 0, 1}, {"3", 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        // Both recorders are cleared for each case, so the counts belong to that typed value
        // alone.
        scripted->clear();
        reported.clear();
        model.setData(qty, QString::fromLatin1(c.typed));
        EXPECT_EQ(scripted->messages.size(), c.boxes);
        EXPECT_EQ(reported.size(), c.reports);
    }
    // The last, accepted value 3 is the one stored.
    EXPECT_EQ(ds->decimal(QStringLiteral("Qty")), Decimal(3));
}

TEST_P(EntryServicesTest, F4InAGoodsCellBelongsToTheCellNotToAShortcut)
{
    TestDb t(backend(), TestDb::Content::Empty);
    test::fillLines(t.db());
    auto ds = test::openLines(t.db());
    TDBGridehEx grid;
    grid.setDataSet(ds.get());
    int opened = 0;
    // Only Goodsid gets a drop-down, and the callback counts how often it opens.
    grid.setDropDown(QStringLiteral("Goodsid"), [&opened](const QModelIndex &) { ++opened; });
    // Sends a ShortcutOverride for F4, ignored first so that only the grid can accept it;
    // acceptance means the grid claims F4 before any shortcut sees it.
    auto overridden = [&grid] {
        QKeyEvent e(QEvent::ShortcutOverride, Qt::Key_F4, Qt::NoModifier);
        e.ignore();
        QApplication::sendEvent(&grid, &e);
        return e.isAccepted();
    };
    grid.setCurrentIndex(grid.model()->index(0, grid.columnOfField(QStringLiteral("Remark"))));
    EXPECT_FALSE(overridden()) << "no list here: F4 stays the program's";
    grid.setCurrentIndex(grid.model()->index(0, grid.columnOfField(QStringLiteral("Goodsid"))));
    // In the Goodsid cell the grid claims F4, and the following key press opens the list exactly
    // once.
    EXPECT_TRUE(overridden());
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F4, Qt::NoModifier);
    QApplication::sendEvent(&grid, &press);
    EXPECT_EQ(opened, 1);
}

TEST(EntryServicesBoxTest, MessageBoxesKeepLineBreaksAndCopyTheirText)
{
    struct Case {
        const char *raw, *shown;
    };
    // CRLF and a lone CR both become LF; a plain LF and angle brackets pass through unchanged.
    const Case texts[] = {{"注意:\r\n相差太多\r\n请检查", "注意:\n相差太多\n请检查"},
                          {"审核出错!\r库存不足", "审核出错!\n库存不足"},
                          {"<全部>\n第二行", "<全部>\n第二行"}};
    for (const Case &c : texts)
        EXPECT_EQ(WidgetInteraction::boxText(QString::fromUtf8(c.raw)), QString::fromUtf8(c.shown)) << c.raw;

    QMessageBox box(QMessageBox::Information, QStringLiteral("提示信息"), QStringLiteral("<全部>\n第二行"));
    // prepareBox sets plain text, so the angle-bracketed text is shown literally.
    WidgetInteraction::prepareBox(box);
    EXPECT_EQ(box.textFormat(), Qt::PlainText) << "a text with <...> is not taken for rich text";
    box.show();
    // The box is shown and activated, and events are run, before its actions are searched.
    box.activateWindow();
    QApplication::setActiveWindow(&box);
    QApplication::processEvents();
    QApplication::clipboard()->clear();
    // Triggers whichever action carries the standard Copy shortcut; the clipboard must then hold
    // both the caption and the text.
    for (QAction *a : box.actions())
        if (a->shortcut() == QKeySequence(QKeySequence::Copy)) a->trigger();
    EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral("提示信息")));
    EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral("<全部>\n第二行")));
    EXPECT_GE(box.sizeHint().width(), 300) << "wide enough for the caption";
}

TEST(EntryServicesBoxTest, AFileNameWithoutSuffixTakesTheChosenFilters)
{
    struct Case {
        const char *name, *filter, *result;
    };
    // With no suffix, the first pattern's suffix is added (*.txt wins over *.csv). An existing
    // suffix stays, a bare * adds nothing, and an empty name stays empty.
    const Case cases[] = {{"/tmp/库存", "Excel 文件 (*.xlsx)", "/tmp/库存.xlsx"},
                          {"/tmp/库存", "文本 (*.txt *.csv)", "/tmp/库存.txt"},
                          {"/tmp/库存.csv", "Excel 文件 (*.xlsx)", "/tmp/库存.csv"},
                          {"/tmp/库存", "所有文件 (*)", "/tmp/库存"},
                          {"", "Excel 文件 (*.xlsx)", ""}};
    for (const Case &c : cases)
        EXPECT_EQ(WidgetInteraction::withFilterSuffix(QString::fromUtf8(c.name), QString::fromUtf8(c.filter)),
                  QString::fromUtf8(c.result))
            << c.name << " " << c.filter;
}

} // namespace

STOREROOM_ALL_BACKENDS(EntryServicesTest);
