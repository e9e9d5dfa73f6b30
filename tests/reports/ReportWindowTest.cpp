// The chooser, the designer and the print service driven headless.
#include "DataSet.h"
#include "FormServices.h"
#include "Interaction.h"
#include "ReportChooser.h"
#include "ReportDesign.h"
#include "ReportForms.h"
#include "FormRegistry.h"
#include "ReportSlots.h"
#include "TestDb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QProcess>
#include "AppHome.h"

using namespace storeroom;
using namespace storeroom::test;

namespace {

// Builds a one-band template: a Detail band 6 high bound to "fradsmain", with one left-aligned
// text cell 40 wide and 6 high at the origin showing caption, so templates made here differ only
// in that text.
ReportTemplate small(const QString &caption)
{
    ReportTemplate t;
    ReportBand b{ReportBand::Kind::Detail, 6, QStringLiteral("fradsmain"), {}, {}};
    b.cells << ReportCell{ReportCell::Kind::Text, 0, 0, 40, 6, caption, {}, Qt::AlignLeft, 0, false, false, false, {}};
    t.bands << b;
    return t;
}

// A data set of n rows (Qty 1 … n) named AdsMain.
std::unique_ptr<DataSet> rows(Database &db, int n)
{
    auto d = std::make_unique<DataSet>(db);
    // The band test expects a group header's data set to be frAdsMain, the fr prefix followed by
    // this object name.
    d->setObjectName(QStringLiteral("AdsMain"));
    QStringList union_;
    for (int i = 1; i <= n; ++i) union_ << QStringLiteral("select %1 Qty").arg(i);
    // With n = 3 the text is "select 1 Qty union all select 2 Qty union all select 3 Qty order by
    // 1"; the order keeps Qty ascending, so each row's position matches its value.
    d->setSql(union_.join(QStringLiteral(" union all ")) + QStringLiteral(" order by 1"));
    d->open();
    return d;
}

// The chooser's answer: the template in the given row, for design.
std::function<int(QObject *)> choosing(int row)
{
    // Runs in place of the modal chooser: o is the dialog, the row is made current and ok() stores
    // the choice before Accepted is returned. In design mode row 0 is the "新增" row, so 0 starts a
    // new report and 1 opens the first stored template.
    return [row](QObject *o) {
        auto *c = static_cast<TfrmSelRep *>(o);
        c->LvReport->setCurrentItem(c->LvReport->topLevelItem(row));
        c->ok();
        return int(QDialog::Accepted);
    };
}

class ReportWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets a fresh app home, so templates written through ReportSlots never reach
        // another test; the previous home is kept for TearDown.
        home_ = std::make_unique<QTemporaryDir>();
        previousHome_ = AppHome::path();
        AppHome::setPath(home_->path());
    }
    void TearDown() override { AppHome::setPath(previousHome_); }
    // Slots over the same home folder that the services use, so the test reads what the chooser
    // and designer wrote.
    ReportSlots reportSlots() { return ReportSlots(home_->path()); }

    std::unique_ptr<QTemporaryDir> home_;
    QString previousHome_;
    // Answers questions, dialogs, inputs and file prompts from queues and records every message
    // shown.
    ScopedScriptedInteraction ui_;
};

} // namespace

TEST_F(ReportWindowTest, ChooserPreselectsAndTicksByTheEntryFlag)
{
    ReportSlots s = reportSlots();
    const QString section = QStringLiteral("物品入库_");
    s.addTemplate(section, QStringLiteral("甲"), small(QStringLiteral("A")));
    s.addTemplate(section, QStringLiteral("乙"), small(QStringLiteral("B")));
    // The second template's entry carries id R00001 and flag "1"; the flag drives ChkCurrent and
    // is written back by ok().
    s.writeEntry(section, ReportEntry{2, QStringLiteral("R00001"), QStringLiteral("2026-01-01 08:00:00"), QStringLiteral("乙"), QStringLiteral("1")});
    s.setIndex(section, 1);

    ReportJob print;
    print.section = section;
    TfrmSelRep chooser(s, print);
    EXPECT_EQ(chooser.LvReport->topLevelItemCount(), 2);
    EXPECT_EQ(chooser.LvReport->currentItem()->text(0), QStringLiteral("乙")); // "index" 1
    EXPECT_EQ(chooser.LvReport->currentItem()->text(3), QStringLiteral("全部"));
    // Flag "1" ticks ChkCurrent, and SpRows stays disabled until the range end is GivenRows.
    EXPECT_TRUE(chooser.ChkCurrent->isChecked());
    EXPECT_FALSE(chooser.SpRows->isEnabled());
    chooser.CbEnd->setCurrentIndex(ReportJob::GivenRows);
    EXPECT_TRUE(chooser.SpRows->isEnabled());
    chooser.SpRows->setValue(5);
    chooser.ChkCurrent->setChecked(false);
    // ok() copies id, range end and row count into the job and stores the unticked box as flag "0"
    // on the chosen entry.
    chooser.ok();
    EXPECT_EQ(print.id, QStringLiteral("R00001"));
    EXPECT_EQ(print.rangeEnd, int(ReportJob::GivenRows));
    EXPECT_EQ(print.rowCount, 5);
    EXPECT_EQ(s.entries(section)[1].flag, QStringLiteral("0"));

    ReportJob design;
    design.mode = ReportJob::Mode::Design;
    design.section = section;
    TfrmSelRep designer(s, design);
    // Design mode puts the "新增" row first, shifting every template down one row.
    EXPECT_EQ(designer.LvReport->topLevelItem(0)->text(0), QStringLiteral("新增"));
    // Design mode preselects the row after "index": the second template.
    EXPECT_EQ(designer.LvReport->currentItem()->text(0), QStringLiteral("乙"));
    designer.LvReport->setCurrentItem(designer.LvReport->topLevelItem(0));
    EXPECT_FALSE(designer.BtnDelete->isEnabled()); // "新增" has no identifier
    designer.LvReport->setCurrentItem(designer.LvReport->topLevelItem(1));
    // remove() asks first; MrYes confirms, so the first template, row 1 in design mode, goes and
    // only the second remains.
    ui_->answers.enqueue(MrYes);
    designer.remove();
    EXPECT_EQ(s.count(section), 1);
    EXPECT_EQ(s.entries(section)[0].name, QStringLiteral("乙"));
}

TEST_F(ReportWindowTest, EmptySlotOffersNothingToPrint)
{
    ReportSlots s = reportSlots();
    ReportJob job;
    job.section = QStringLiteral("空_");
    TfrmSelRep chooser(s, job);
    EXPECT_EQ(chooser.LvReport->topLevelItemCount(), 0);
    // With no rows the OK button is disabled; calling ok() anyway shows a message and stores no
    // choice.
    EXPECT_FALSE(chooser.BtnOk->isEnabled());
    chooser.ok();
    EXPECT_EQ(ui_->lastMessage(), QStringLiteral("请选择报表"));
}

// A clerk opens the shipped template, moves a column, changes a caption and
// adds the hotel's name; saved under a name it reopens identical.
TEST_F(ReportWindowTest, DesignerChangesSaveAndReopenIdentical)
{
    // The service creates the chooser and designer by name, so the report forms must be
    // registered.
    registerReportForms(FormRegistry::instance());
    TestDb t(Backend::SQLite);
    auto data = rows(t.db(), 3);
    ReportSlots s = reportSlots();
    const QString section = QStringLiteral("物品入库_");
    // The shipped StockIn template becomes the section's only entry; the designer handler compares
    // against it.
    ASSERT_TRUE(s.installDefault(section, QStringLiteral("StockIn")));
    ReportTemplate designed;
    // Handlers keyed by object name run in place of the modal dialogs.
    ui_->dialogs[QStringLiteral("frmSelRep")] = choosing(1); // the shipped template
    ui_->dialogs[QStringLiteral("FmReportDesign")] = [&](QObject *o) {
        auto *d = static_cast<TFmReportDesign *>(o);
        EXPECT_TRUE(d->report() == DefaultTemplates::load(QStringLiteral("StockIn")));
        // moveCell(band, cell, x, y) sets cell 2 of band 1 to x 60, which the reopened header must
        // keep.
        d->moveCell(1, 2, 60, 0); // the goods-name caption, by the mouse
        d->selectCell(1, 3);      // the specs caption, by typing
        d->EdText->setText(QStringLiteral("规格型号"));
        // setText does not emit editingFinished, so it is emitted by hand to commit the edit as
        // leaving the field would.
        emit d->EdText->editingFinished();
        d->SpW->setValue(25);
        emit d->SpW->editingFinished();
        d->selectBand(0);
        d->addTextCell();
        d->EdText->setText(QStringLiteral("岚帆大酒店"));
        emit d->EdText->editingFinished();
        // undo reverts only the last committed edit, the new cell's text, which returns to its
        // default.
        d->undo(); // the name back to "文本" …
        EXPECT_EQ(d->report().bands[0].cells.last().text, QStringLiteral("文本"));
        d->redo(); // … and forth
        // saveReportAs takes its name from the queued input; saving clears the modified flag.
        ui_->inputs.enqueue(QStringLiteral("我的入库单"));
        EXPECT_TRUE(d->saveReportAs());
        EXPECT_FALSE(d->isModified());
        designed = d->report();
        return 0;
    };
    // The section read back is the third argument followed by an underscore; the saved design
    // becomes its second entry.
    FormServices::PrintDataSetReportDesign({data.get()}, QStringLiteral("FmStockIn"), QStringLiteral("物品入库"), QString(), {});
    ASSERT_EQ(s.count(section), 2);
    const ReportEntry entry = s.entries(section)[1];
    EXPECT_EQ(entry.name, QStringLiteral("我的入库单"));
    EXPECT_EQ(entry.id, QStringLiteral("R00001"));
    ReportTemplate reopened;
    ASSERT_TRUE(s.loadTemplate(entry.id, reopened));
    EXPECT_TRUE(reopened == designed);
    const ReportBand &header = reopened.bands[1];
    EXPECT_EQ(header.cells[2].x, 60);
    EXPECT_EQ(header.cells[3].text, QStringLiteral("规格型号"));
    EXPECT_EQ(header.cells[3].w, 25);
    EXPECT_EQ(reopened.bands[0].cells.last().text, QStringLiteral("岚帆大酒店"));
}

// Bands go where they print, only once where only the first would print,
// and leave with their cells only when the designer agrees.
TEST_F(ReportWindowTest, BandsAreAddedWhereTheyPrintAndRemovedOnlyWhenConfirmed)
{
    registerReportForms(FormRegistry::instance());
    TestDb t(Backend::SQLite);
    auto data = rows(t.db(), 3);
    bool ran = false;
    // The new report starts with the bands title, table and pageFooter.
    ui_->dialogs[QStringLiteral("frmSelRep")] = choosing(0); // a new report
    ui_->dialogs[QStringLiteral("FmReportDesign")] = [&](QObject *o) {
        auto *d = static_cast<TFmReportDesign *>(o);
        ran = true;
        auto kinds = [d] {
            QStringList k;
            for (const ReportBand &b : d->report().bands) k << ReportBand::kindName(b.kind);
            return k.join(u' ');
        };
        EXPECT_EQ(kinds(), QStringLiteral("title table pageFooter"));
        // A second page footer is refused with a message and the bands stay as they were.
        d->addBand(ReportBand::Kind::PageFooter);
        EXPECT_EQ(ui_->lastMessage(), QStringLiteral("报表已有[页脚]区域!"));
        d->addBand(ReportBand::Kind::Summary);
        // Summary lands before the page footer and the page header after the title.
        d->addBand(ReportBand::Kind::PageHeader);
        EXPECT_EQ(kinds(), QStringLiteral("title pageHeader table summary pageFooter"));
        EXPECT_EQ(d->selectedBand(), 1) << "the new band is the selected one";
        EXPECT_FALSE(d->CbBandData->isEnabled()) << "a page header belongs to no data set";

        // A group header takes the data set of the band selected before it.
        d->selectBand(2);
        // Band 2 was the table; the group header is placed before it and becomes the selection.
        d->addBand(ReportBand::Kind::GroupHeader);
        EXPECT_EQ(kinds(), QStringLiteral("title pageHeader groupHeader table summary pageFooter"));
        const int group = d->selectedBand();
        EXPECT_EQ(d->report().bands[group].dataSet, QStringLiteral("frAdsMain"));
        d->EdGroup->setText(QStringLiteral("Qty"));
        emit d->EdGroup->editingFinished();
        EXPECT_EQ(d->report().bands[group].group, QStringLiteral("Qty"));
        // A second group header for the same data set is refused.
        d->addBand(ReportBand::Kind::GroupHeader);
        EXPECT_EQ(ui_->lastMessage(), QStringLiteral("数据集[frAdsMain]已有[分组页眉]区域!"));

        // The title holds two cells: deleting it asks; No keeps it, undo brings it back.
        d->selectBand(0);
        // The title holds cells, so deleteBand asks first.
        ui_->answers.enqueue(MrNo);
        d->deleteBand();
        EXPECT_EQ(kinds(), QStringLiteral("title pageHeader groupHeader table summary pageFooter"));
        ui_->answers.enqueue(MrYes);
        d->deleteBand();
        EXPECT_EQ(kinds(), QStringLiteral("pageHeader groupHeader table summary pageFooter"));
        d->undo();
        EXPECT_EQ(d->report().bands[0].cells.size(), 2);
        // An empty band goes without asking.
        ui_->clear();
        // Index 1 is the page header added earlier, which has no cells; clearing the messages
        // beforehand lets the check see only what deleteBand shows.
        d->selectBand(1);
        d->deleteBand();
        EXPECT_TRUE(ui_->messages.isEmpty());
        EXPECT_EQ(kinds(), QStringLiteral("title groupHeader table summary pageFooter"));
        return 0;
    };
    FormServices::PrintDataSetReportDesign({data.get()}, QStringLiteral("FmStockIn"), QStringLiteral("物品入库"), QString(), {});
    // Proves the handler ran at all; otherwise every check inside it would be skipped without a
    // failure.
    EXPECT_TRUE(ran);
}

TEST_F(ReportWindowTest, LeavingAChangedDesignAsksAndKeepsItOnCancel)
{
    TFmReportDesign d;
    d.newReport();
    d.selectBand(0);
    d.addTextCell();
    ASSERT_TRUE(d.isModified());
    // reject() on a modified design asks whether to save; MrCancel keeps the dialog and its
    // changes.
    ui_->answers.enqueue(MrCancel);
    d.reject();
    EXPECT_EQ(ui_->lastMessage(), QStringLiteral("报表已修改,是否保存?"));
    EXPECT_TRUE(d.isModified()); // nothing lost
}

// A one-data-set print with "指定列印行数" 5 from the first row, to a PDF file.
TEST_F(ReportWindowTest, PrintsTheChosenNumberOfRowsToPdf)
{
    registerReportForms(FormRegistry::instance());
    TestDb t(Backend::SQLite);
    auto data = std::make_unique<DataSet>(t.db());
    data->setObjectName(QStringLiteral("AdsMain"));
    QStringList union_;
    for (int i = 101; i <= 110; ++i) union_ << QStringLiteral("select %1 Qty").arg(i);
    data->setSql(union_.join(QStringLiteral(" union all ")) + QStringLiteral(" order by 1"));
    data->open();
    // The current row moves off the first; with ChkCurrent unticked the print must still start at
    // the first row.
    data->moveTo(7);
    ui_->dialogs[QStringLiteral("frmSelRep")] = [](QObject *o) {
        auto *c = static_cast<TfrmSelRep *>(o);
        EXPECT_EQ(c->CbStart->currentIndex(), 0); // one data set: first … last
        c->ChkCurrent->setChecked(false);
        c->CbEnd->setCurrentIndex(ReportJob::GivenRows);
        c->SpRows->setValue(5);
        // savePdf asks for a file name, answered by the path queued in ui_->files.
        c->savePdf();
        return int(QDialog::Accepted);
    };
    const QString pdf = home_->filePath(QStringLiteral("rows.pdf"));
    ui_->files.enqueue(pdf);
    FormServices::PrintDataSetReportPrint({data.get()}, QStringLiteral("数量表"), QStringLiteral("数量表"), QString(), {});
    // The print service installs its table template into this section the first time it runs.
    EXPECT_EQ(reportSlots().count(QStringLiteral("数量表_")), 1); // the table template, installed on first use
    QProcess p;
    // pdftotext writes the PDF's text to standard output when given "-"; the test needs that tool
    // on the path.
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("数量表")));
    // Five rows from the first: 101 to 105 must appear, 106 to 110 must not.
    for (int i = 101; i <= 110; ++i) EXPECT_EQ(text.contains(QString::number(i)), i <= 105) << i;
}
