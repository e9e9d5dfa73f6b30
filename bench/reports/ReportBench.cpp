// Rendering speed: a receipt of 500 lines through the shipped template to PDF.
// Prints "name value unit" lines like the engine benchmark.
#include "ReportRenderer.h"
#include "ReportSlots.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <cstdio>

using namespace storeroom;

namespace {

// Builds the two named tables and one variable that the template is given. The head table has a
// single row whose 10 values follow its 10 columns in order, and the detail table has one row of 7
// values per line.
ReportInput receipt(int lines)
{
    ReportInput input;
    ReportTable head;
    head.name = QStringLiteral("fradsmaster");
    for (const char *c : {"BillNo", "FDate", "Deptid", "DeptName", "ProvNo", "ProvCName", "EmpcName", "CreateName", "TransName", "Remark"})
        head.columns << ReportColumn{QString::fromLatin1(c), QString()};
    head.rows << QVector<QVariant>{QStringLiteral("RK202612130001"), QDateTime(QDate(2026, 12, 13), QTime(8, 0)), QStringLiteral("01"),
                                   QStringLiteral("主仓库"), QStringLiteral("S001"), QStringLiteral("蔬菜供应商"), QStringLiteral("张三"),
                                   QStringLiteral("管理员"), QStringLiteral("管理员"), QStringLiteral("早市蔬菜到货")};
    ReportTable detail;
    detail.name = QStringLiteral("fradsdetail");
    for (const char *c : {"Goodsid", "GoodsName", "Specs", "Unit", "Qty", "Price", "Amount"})
        detail.columns << ReportColumn{QString::fromLatin1(c), QString()};
    for (int i = 0; i < lines; ++i)
        detail.rows << QVector<QVariant>{QStringLiteral("G%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("大白菜%1号").arg(i),
                                         QStringLiteral("500g"), QStringLiteral("斤"), QString::number(i + 1), QStringLiteral("2.50"),
                                         QString::number((i + 1) * 2.5, 'f', 2)};
    input.tables << head << detail;
    input.variables.append({QStringLiteral("CMPNAME"), QStringLiteral("岚帆大酒店")});
    return input;
}

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform lets the QGuiApplication start without a display, unless the caller
    // has already chosen a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const ReportTemplate report = DefaultTemplates::load(QStringLiteral("StockIn"));
    const ReportInput input = receipt(500);
    ReportRenderer(report, input).pdfBytes(); // fonts loaded once before timing
    QElapsedTimer timer;
    timer.start();
    int pages = 0, runs = 0;
    qint64 bytes = 0;
    // Runs at least 3 times and until 3 seconds have passed; at 2 s per render it stops after the
    // third run, at 6 s. Each pass builds a fresh renderer, so layout is timed together with the
    // PDF output.
    while (runs < 3 || timer.elapsed() < 3000) {
        const ReportRenderer renderer(report, input);
        bytes += renderer.pdfBytes().size();
        pages += renderer.pageCount();
        ++runs;
    }
    const double seconds = timer.elapsed() / 1000.0;
    // Each figure is averaged over all runs. pages / runs is integer division, so a page count
    // that varied between runs is rounded down.
    std::printf("report_pdf_500_lines_pages %d pages\n", pages / runs);
    std::printf("report_pdf_pages_per_second %.1f pages/s\n", pages / seconds);
    std::printf("report_pdf_500_lines_ms %.0f ms\n", seconds * 1000.0 / runs);
    std::printf("report_pdf_500_lines_kb %.0f KiB\n", bytes / runs / 1024.0);
    return 0;
}
