/*
 * Tests GridLayoutFile, which keeps, per form and grid, an ini section with the listed visible
 * fields and their widths. It also tests TCommFunction::LoadLayout, which applies those sections
 * to column vectors. The columns helper builds visible columns 100 wide, and shape prints each one
 * as field:width, or field:- when hidden, so a whole layout compares as one string. Saved layouts
 * match field names without case.
 */
#include "CommFunction.h"
#include "GridLayout.h"
#include "IniFile.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace storeroom;

namespace {

// Each column gets the name as both caption and field, width 100 and visible, so any change made
// by apply shows in shape.
QVector<GridColumn> columns(std::initializer_list<const char *> names)
{
    QVector<GridColumn> out;
    for (const char *n : names) out.append(GridColumn{QString::fromLatin1(n), QString::fromLatin1(n), 100, true});
    return out;
}

QString shape(const QVector<GridColumn> &cols)
{
    QStringList parts;
    // Hidden columns print with ':-' in place of a width, so visibility and width are checked
    // together.
    for (const GridColumn &c : cols) parts << (c.visible ? QStringLiteral("%1:%2").arg(c.fieldName).arg(c.width) : c.fieldName + QStringLiteral(":-"));
    return parts.join(u' ');
}

TEST(GridLayoutTest, SplittingKeepsInnerEmptyPiecesOnly)
{
    // Pieces are trimmed and a trailing empty piece is dropped, but an empty piece between
    // separators is kept.
    EXPECT_EQ(GridLayoutFile::splitList(QStringLiteral("a, b ,c,"), u','), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(GridLayoutFile::splitList(QStringLiteral("a,,b"), u','), (QStringList{"a", "", "b"}));
    EXPECT_EQ(GridLayoutFile::splitList(QStringLiteral("a"), u','), QStringList{"a"});
    EXPECT_TRUE(GridLayoutFile::splitList(QString(), u',').isEmpty());
    // Grid names come from the ';' list when it is given, otherwise from the default names.
    EXPECT_EQ(GridLayoutFile::gridNames(QStringLiteral("主表;明细;"), {"dbgMain", "dbgDetail"}),
              (QStringList{QStringLiteral("主表"), QStringLiteral("明细")}));
    EXPECT_EQ(GridLayoutFile::gridNames(QString(), {"dbgMain", "dbgDetail"}), (QStringList{"dbgMain", "dbgDetail"}));
}

TEST(GridLayoutTest, AppliesByFieldNameWithoutRegardToCase)
{
    struct Case {
        const char *show;
        const char *widths;
        const char *expected;
    };
    // Listed fields come first in listed order and take widths by position. A missing or
    // non-numeric width gives 64, and unlisted fields are hidden and placed after them. For
    // "BillNo,FDate," with "80,", BillNo gets 80 and FDate gets 64.
    const Case cases[] = {
        // Listed first, default width where none is given, unlisted hidden.
        {"BillNo,FDate,", "80,", "BillNo:80 FDate:64 Remark:-"},
        {"billno,fdate,", "80,70,", "BillNo:80 FDate:70 Remark:-"},
        {"REMARK,BILLNO,FDATE,", "10,20,30,", "Remark:10 BillNo:20 FDate:30"},
        {"Remark,", "abc,", "Remark:64 FDate:- BillNo:-"}, // a width that is not a number gives the default
        // A listed name without a column leaves the columns behind it in place.
        {"Gone,BillNo,", "50,60,", "FDate:- BillNo:100 Remark:-"},
    };
    for (const Case &c : cases) {
        QVector<GridColumn> cols = columns({"FDate", "BillNo", "Remark"});
        SavedLayout layout;
        layout.showFields = GridLayoutFile::splitList(QString::fromLatin1(c.show), u',');
        layout.widths = GridLayoutFile::splitList(QString::fromLatin1(c.widths), u',');
        GridLayoutFile::apply(layout, cols);
        EXPECT_EQ(shape(cols), QString::fromLatin1(c.expected)) << c.show;
    }
}

TEST(GridLayoutTest, WritesReadsAndLoadsThroughTheService)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("LayoutCfg.ini"));
    GridLayoutFile file(path);
    // Reading a layout from a file that does not exist yet reports false.
    EXPECT_FALSE(file.read(QStringLiteral("TFmStockIn"), QStringLiteral("dbgMain")));

    QVector<GridColumn> designed = columns({"FDate", "BillNo", "Remark"});
    designed[0].width = 90;
    designed[2].visible = false;
    // fromColumns keeps only the visible columns, in order. Each list ends with a comma, and the
    // hidden Remark is left out.
    file.write(QStringLiteral("TFmStockIn"), QStringLiteral("dbgMain"), GridLayoutFile::fromColumns(designed));
    const IniFile ini(path);
    // The section is named form.grid and is found whatever the case of either part.
    EXPECT_EQ(ini.value(QStringLiteral("tfmstockin.DBGMAIN"), QStringLiteral("showfields")), QStringLiteral("FDate,BillNo,"));
    EXPECT_EQ(ini.value(QStringLiteral("TFmStockIn.dbgMain"), QStringLiteral("FieldWidth")), QStringLiteral("90,100,"));

    // An empty ShowFields leaves a grid as designed.
    IniFile edit(path);
    // An empty ShowFields value, as the comment above says, leaves the detail grid as designed.
    edit.setValue(QStringLiteral("TFmStockIn.dbgDetail"), QStringLiteral("ShowFields"), QString());
    edit.setValue(QStringLiteral("TFmStockIn.dbgOther"), QStringLiteral("ShowFields"), QStringLiteral("remark,"));
    edit.save();

    TCommFunction f(nullptr, nullptr);
    QVector<GridColumn> main = columns({"BillNo", "Remark", "FDate"});
    QVector<GridColumn> detail = columns({"Goodsid", "Qty"});
    QVector<GridColumn> other = columns({"BillNo", "Remark"});
    // The grid names come from the last argument, one per column vector in order. The form name
    // "tfmstockin" finds the "TFmStockIn" sections without regard to case.
    f.LoadLayout(path, QStringLiteral("tfmstockin"), {&main, &detail, &other}, {"a", "b", "c"},
                 QStringLiteral("dbgMain;dbgDetail;dbgOther;"));
    // FDate and BillNo are reordered to the saved list with their saved widths, and Remark, which
    // is not listed, is hidden.
    EXPECT_EQ(shape(main), QStringLiteral("FDate:90 BillNo:100 Remark:-"));
    EXPECT_EQ(shape(detail), QStringLiteral("Goodsid:100 Qty:100"));
    // "remark" is listed without a width, so it gets the default 64, and the unlisted BillNo is
    // hidden.
    EXPECT_EQ(shape(other), QStringLiteral("Remark:64 BillNo:-"));

    // A missing file changes nothing.
    QVector<GridColumn> untouched = columns({"A", "B"});
    f.LoadLayout(dir.filePath(QStringLiteral("none.ini")), QStringLiteral("X"), {&untouched}, {"g"}, QString());
    EXPECT_EQ(shape(untouched), QStringLiteral("A:100 B:100"));

    // sameAs compares field names without case but widths as exact text, so 64 and 65 differ.
    SavedLayout a{{"BillNo", "FDate"}, {"80", "64"}};
    SavedLayout b{{"billno", "FDATE"}, {"80", "64"}};
    SavedLayout c{{"billno", "FDATE"}, {"80", "65"}};
    EXPECT_TRUE(a.sameAs(b));
    EXPECT_FALSE(a.sameAs(c));
}

} // namespace
