// The analysis windows over the fixture, driven headless.
#include "AnalysisFixture.h"
#include "AnalysisForms.h"
#include "BillWindowTest.h"
#include "PurchaseForm.h"
#include "QueryForms.h"
#include "StockInForm.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

using namespace storeroom;
using namespace storeroom::test;

namespace {

class AnalysisWindowTest : public BillWindowTest {
protected:
    // Registers the query forms, logs in with the module ids that every window below is opened by,
    // then writes the analysis rows; the fixture object ends with this function, and only the rows
    // it wrote are used afterwards.
    std::unique_ptr<TfmMain> start(TestDb &t)
    {
        registerQueryForms(FormRegistry::instance());
        auto w = login(t, {201, 301, 506, 509, 510, 516});
        AnalysisFixture fixture(t.db());
        return w;
    }
    // Sets the query period to 1 March to 30 April 2024, the span every expected row count below
    // is taken over.
    static void period(TAnalysisFrm *form)
    {
        form->DtpDate1->setDate(QDate(2024, 3, 1));
        form->DtpDate2->setDate(QDate(2024, 4, 30));
    }
};

TEST_P(AnalysisWindowTest, ReportTwoRunsTheCheckedKindsAndDrawsItsChart)
{
    TestDb t(backend());
    auto w = start(t);
    QPointer<TFmDeptDrawTwo> form = openWindow<TFmDeptDrawTwo>(509);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), str("部门领用报表II"));
    period(form);
    form->ActQueryData->trigger();
    // With all six kinds checked the first page holds 11 rows, and the chart gets a single series.
    EXPECT_EQ(form->pageData(0)->rowCount(), 11);
    EXPECT_EQ(form->PageControl->tabText(1), str("&2 领用明细"));
    ASSERT_TRUE(form->chartView()->chart());
    EXPECT_EQ(form->chartView()->chart()->series().size(), 1);
    // The kinds variable lists every checked kind, each name preceded by a space.
    EXPECT_EQ(form->varValue(str("方式")), str(" 领用 入库 调拨 直拨 退货 退回"));

    // The chart follows the filter: department returns only.
    for (unsigned flow : {FlowIssue, FlowReceipt, FlowTransfer, FlowDirect, FlowSupplierReturn}) form->setFlowChecked(flow, false);
    form->ActQueryData->trigger();
    // Only department returns remain, which leaves 2 of the 11 rows.
    EXPECT_EQ(form->pageData(0)->rowCount(), 2);

    // No kind checked: nothing runs, the pages keep what they show.
    form->setFlowChecked(FlowDeptReturn, false);
    // With no kind left the query refuses with a message and leaves the pages alone, so the 2 rows
    // stay.
    form->ActQueryData->trigger();
    EXPECT_TRUE(shown(str("请至少选择一种统计方式!")));
    EXPECT_EQ(form->pageData(0)->rowCount(), 2);
    form->close();
    processPosted();
}

TEST_P(AnalysisWindowTest, ReversedDatesAreRefusedAndInactiveDepartmentsHidden)
{
    TestDb t(backend());
    auto w = start(t);
    QPointer<TFmDeptInutDtl> form = openWindow<TFmDeptInutDtl>(510);
    ASSERT_TRUE(form);
    period(form);
    form->ActQueryData->trigger();
    EXPECT_EQ(form->pageData(0)->rowCount(), 5);
    // The Active filter is a check box; ticking it drops the rows of inactive departments, here 5
    // down to 4.
    qobject_cast<QCheckBox *>(form->filterBox(AnalysisOption::Active))->setChecked(true);
    form->ActQueryData->trigger();
    EXPECT_EQ(form->pageData(0)->rowCount(), 4);

    // Clearing the recorded messages makes the next shown() check see only the refusal.
    scripted->messages.clear();
    // An end of 1 February falls before the start of 1 March, so the query must refuse and keep
    // the 4 rows.
    form->DtpDate2->setDate(QDate(2024, 2, 1));
    form->ActQueryData->trigger();
    EXPECT_TRUE(shown(str("查询的结束日期不能小于开始日期")));
    EXPECT_EQ(form->pageData(0)->rowCount(), 4);
    form->close();
    processPosted();
}

TEST_P(AnalysisWindowTest, TheChartExportsAndPrintsWithThePage)
{
    TestDb t(backend());
    auto w = start(t);
    QPointer<TFmStatDrGoodsByProv> form = openWindow<TFmStatDrGoodsByProv>(516);
    ASSERT_TRUE(form);
    period(form);
    form->ActQueryData->trigger();
    ASSERT_EQ(form->pageData(0)->rowCount(), 6);
    // One line per supplier over the months.
    EXPECT_EQ(form->chartView()->chart()->series().size(), 2);

    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("chart.png")), pdf = dir.filePath(QStringLiteral("chart.pdf"));
    // The export format follows the file extension: the PNG must load as an image and the PDF must
    // start with the PDF signature.
    ASSERT_TRUE(form->exportChart(png));
    EXPECT_FALSE(QImage(png).isNull());
    ASSERT_TRUE(form->exportChart(pdf));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(4) == "%PDF");

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString printed = dir.filePath(QStringLiteral("page.pdf"));
    printer.setOutputFileName(printed);
    form->paintPage(&printer);
    // The printed page must come to more than half the size of the chart alone, a loose check that
    // the chart is printed beside the grid.
    EXPECT_GT(QFile(printed).size(), QFile(pdf).size() / 2) << "the grid and the chart";

    // A line opens its bill.
    ASSERT_TRUE(form->pageData(0)->locate(str("BillNo"), str("R1")));
    form->ActViewDetail->trigger();
    // The bill opens through posted events, so they must run before the window is looked for.
    processPosted();
    auto *bill = w->findChild<TFmStockIn *>();
    ASSERT_TRUE(bill);
    EXPECT_EQ(bill->AdsMaster->text(str("BillNo")), str("R1"));
    form->close();
    processPosted();
}

TEST_P(AnalysisWindowTest, TheUnderStockPageMakesPurchaseOrdersForReview)
{
    TestDb t(backend());
    auto w = start(t);
    // The clock is fixed before the window opens; the second page already holds its 6 rows without
    // any query being triggered.
    scripted->fixedNow = QDateTime(QDate(2024, 5, 6), QTime(10, 0));
    QPointer<TFmStatGoodsOverLoad> form = openWindow<TFmStatGoodsOverLoad>(506);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->pageData(1)->rowCount(), 6);
    // The make-orders button follows the current page: disabled on the first, enabled on the
    // second.
    EXPECT_FALSE(form->BtnMakeOrders->isEnabled());
    form->PageControl->setCurrentIndex(1);
    ASSERT_TRUE(form->BtnMakeOrders->isEnabled());
    // The scripted answer is queued before the click that asks for it.
    answer({6});
    form->BtnMakeOrders->click();
    processPosted();
    // The under-stock rows end as 3 purchase bills not yet transferred, and the new purchase
    // window is left open for review.
    EXPECT_EQ(t->scalar(QStringLiteral("select count(*) from PurChase where bTrans = 0")).toInt(), 3);
    EXPECT_TRUE(shown(str("已生成采购单(未审核)")));
    EXPECT_TRUE(w->findChild<TFmPurchase *>()) << "opened for review";
    form->close();
    processPosted();
}

STOREROOM_ALL_BACKENDS(AnalysisWindowTest);

} // namespace
