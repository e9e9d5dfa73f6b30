#pragma once

#include "Analysis.h"

#include <QHash>

QT_BEGIN_NAMESPACE
class QChart;
QT_END_NAMESPACE

namespace storeroom {

// What an analysis window draws from its pages.
struct ChartSpec {
    enum Kind { None, Bars, Pie, Lines };
    Kind kind = None;
    QList<int> pages;   // the pages whose rows are drawn
    QString label;      // category (bars, pie) or series (lines) column
    QStringList values; // one bar set per column; pie and lines use the first
    QString date;       // lines: the date column, drawn by month
    QString title;
};

// The chart of the pages as they stand; captions name the value columns.
QChart *buildAnalysisChart(const ChartSpec &spec, const AnalysisPages &pages, const QHash<QString, QString> &captions);

} // namespace storeroom
