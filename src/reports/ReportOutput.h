#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace storeroom {

class ReportRenderer;

// Where a laid-out report goes. "printed" is told the number of copies that
// really went to a printer (not the preview's own painting).
namespace ReportOutput {
using Printed = std::function<void(int copies)>;
void preview(const ReportRenderer &report, const QString &title, const Printed &printed, QWidget *parent = nullptr);
bool print(const ReportRenderer &report, bool choosePrinter, const Printed &printed, QWidget *parent = nullptr);
bool savePdf(const ReportRenderer &report, const QString &suggestedName, QWidget *parent = nullptr);
} // namespace ReportOutput

} // namespace storeroom
