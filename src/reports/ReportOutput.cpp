/*
 * Sends a laid-out ReportRenderer to a print preview, a printer or a PDF file. The preview and
 * print paths each build a high-resolution, full-page QPrinter with the renderer's page layout, so
 * the template's own margins place everything. The preview repaints through paintRequested, while
 * print paints once, after an optional printer dialog. The Printed callback gets a copy count only
 * when painting reaches a real printer, so callers can count printed bills. Dialogs run through
 * IInteraction::execDialog, and the PDF file name comes from IInteraction::saveFileName.
 */
#include "ReportOutput.h"

#include "Errors.h"
#include "Interaction.h"
#include "MessageBoxes.h"
#include "ReportRenderer.h"

#include <QDir>
#include <QPaintEngine>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace storeroom::ReportOutput {
namespace {

// The preview paints through a picture engine; a real print does not.
bool isRealPrint(QPrinter *printer)
{
    // A printer with no paint engine also counts as not real, so the callback is skipped in that
    // case.
    return printer->paintEngine() && printer->paintEngine()->type() != QPaintEngine::Picture;
}

} // namespace

void preview(const ReportRenderer &report, const QString &title, const Printed &printed, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    // Full-page mode measures from the paper edge; the renderer's page layout has zero margins
    // because template margins are already part of item positions.
    printer.setFullPage(true);
    printer.setPageLayout(report.pageLayout());
    printer.setDocName(title);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("ReportPreview"));
    dialog.setWindowTitle(QStringLiteral("打印预览 - ") + title);
    dialog.resize(900, 760);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter *p) {
        // paintRequested fires for every preview refresh and again when printing from the preview;
        // only a non-picture engine passes the copy count on.
        const bool real = isRealPrint(p);
        report.render(*p);
        // A copy count below 1 is reported as 1.
        if (real && printed) printed(qMax(1, p->copyCount()));
    });
    IInteraction::instance().execDialog(&dialog, [&dialog] { return dialog.exec(); });
}

bool print(const ReportRenderer &report, bool choosePrinter, const Printed &printed, QWidget *parent)
{
    // With no installed printer nothing is rendered and the user is pointed to PDF output instead.
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        MsgErrBox(QStringLiteral("没有安装打印机,请先安装打印机,或输出为PDF文件!"));
        return false;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setPageLayout(report.pageLayout());
    if (choosePrinter) {
        QPrintDialog dialog(&printer, parent);
        dialog.setObjectName(QStringLiteral("ReportPrinter"));
        if (IInteraction::instance().execDialog(&dialog, [&dialog] { return dialog.exec(); }) != QDialog::Accepted) return false;
    }
    // fromPage and toPage stay 0 when no range was chosen, which render treats as the whole
    // report.
    report.render(printer, printer.fromPage(), printer.toPage());
    if (printed) printed(qMax(1, printer.copyCount()));
    return true;
}

bool savePdf(const ReportRenderer &report, const QString &suggestedName, QWidget *parent)
{
    Q_UNUSED(parent);
    const QString path = IInteraction::instance().saveFileName(QStringLiteral("输出为PDF文件"),
                                                               QDir::home().filePath(suggestedName + QStringLiteral(".pdf")),
                                                               QStringLiteral("PDF 文件 (*.pdf)"));
    // An empty path writes nothing and returns false.
    if (path.isEmpty()) return false;
    try {
        report.writePdf(path);
    } catch (const StoreroomError &e) {
        MsgErrBox(e.message());
        return false;
    }
    return true;
}

} // namespace storeroom::ReportOutput
