/*
 * Turns the rows of chosen analysis pages into a Qt chart: bars, pie or monthly lines, as the
 * spec's kind picks. Bars and pie go through totals(), which sums each category's value columns,
 * drops all-zero categories, orders by the first value's size and folds the tail into one "其他"
 * entry. Lines group rows by series label and by month on their own. buildAnalysisChart makes the
 * titled chart and hands it to the chosen builder, which adds series and axes in place and returns
 * the same chart. With no data, only the titled chart is left.
 */
#include "AnalysisChart.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QHorizontalBarSeries>
#include <QChart>
#include <QLineSeries>
#include <QMap>
#include <QPieSeries>
#include <QValueAxis>
#include <algorithm>

namespace storeroom {

namespace {

// This count includes the "其他" entry itself, so at most 11 real categories are kept beside it.
constexpr int kMostCategories = 12; // the rest is drawn as "其他"

// After totals() returns, order is the draw order and sums holds the figures, keyed by category
// text.
struct Totals {
    QStringList order;                   // categories as they first appear
    // Each vector has exactly spec.values.size() entries, in the order of spec.values.
    QHash<QString, QVector<double>> sums; // per category, one per value column
};

Totals totals(const ChartSpec &spec, const AnalysisPages &pages)
{
    Totals t;
    for (int p : spec.pages) {
        // A page index outside pages is skipped rather than failing.
        if (p < 0 || p >= pages.size()) continue;
        for (const Row &r : pages[p].rows) {
            QString key = r.text(spec.label).trimmed();
            // Rows with a blank label are pooled under "(无)" rather than dropped.
            if (key.isEmpty()) key = QStringLiteral("(无)");
            auto it = t.sums.find(key);
            if (it == t.sums.end()) {
                t.order << key;
                // The first sight of a category fixes its place in order and starts its sums at
                // zero for every value column.
                it = t.sums.insert(key, QVector<double>(spec.values.size(), 0.0));
            }
            for (int i = 0; i < spec.values.size(); ++i) (*it)[i] += r.decimal(spec.values[i]).toDouble();
        }
    }
    // Nothing to draw for a category whose figures are all zero.
    t.order.erase(std::remove_if(t.order.begin(), t.order.end(),
                                 [&t](const QString &c) {
                                     const QVector<double> &v = t.sums[c];
                                     // A category with no value columns also counts as all zero,
                                     // so an empty spec.values draws nothing.
                                     return std::all_of(v.begin(), v.end(), [](double x) { return x == 0.0; });
                                 }),
                  t.order.end());
    // The biggest first; beyond the limit, one "其他".
    std::stable_sort(t.order.begin(), t.order.end(), [&t](const QString &a, const QString &b) {
        // The sort is stable, so equal sizes keep their first-seen order. Only the first value
        // column decides, by absolute size, so a large net return ranks high too.
        return std::abs(t.sums[a].value(0)) > std::abs(t.sums[b].value(0));
    });
    if (t.order.size() > kMostCategories) {
        QVector<double> rest(spec.values.size(), 0.0);
        // Example: 15 categories keep the first 11 and sum the 4 from index 11 on into "其他", per
        // value column, giving 12 entries.
        for (int i = kMostCategories - 1; i < t.order.size(); ++i)
            for (int v = 0; v < rest.size(); ++v) rest[v] += t.sums[t.order[i]][v];
        t.order = t.order.mid(0, kMostCategories - 1);
        t.order << QStringLiteral("其他");
        t.sums.insert(QStringLiteral("其他"), rest);
    }
    return t;
}

QChart *bars(const ChartSpec &spec, const AnalysisPages &pages, const QHash<QString, QString> &captions, QChart *chart)
{
    Totals t = totals(spec, pages);
    if (t.order.isEmpty()) return chart;
    // Lying bars keep long names readable; the biggest on top.
    std::reverse(t.order.begin(), t.order.end());
    auto *series = new QHorizontalBarSeries;
    for (int v = 0; v < spec.values.size(); ++v) {
        // Each value column becomes one bar set, named by its caption where one is given, else by
        // the column name.
        auto *set = new QBarSet(captions.value(spec.values[v], spec.values[v]));
        for (const QString &c : t.order) *set << t.sums[c][v];
        series->append(set);
    }
    chart->addSeries(series);
    auto *names = new QBarCategoryAxis;
    names->append(t.order);
    chart->addAxis(names, Qt::AlignLeft);
    series->attachAxis(names);
    auto *values = new QValueAxis;
    values->setLabelFormat(QStringLiteral("%.0f"));
    chart->addAxis(values, Qt::AlignBottom);
    series->attachAxis(values);
    values->applyNiceNumbers();
    // A single set needs no legend, because the category axis already names each bar.
    chart->legend()->setVisible(spec.values.size() > 1);
    return chart;
}

QChart *pie(const ChartSpec &spec, const AnalysisPages &pages, QChart *chart)
{
    const Totals t = totals(spec, pages);
    if (t.order.isEmpty()) return chart;
    auto *series = new QPieSeries;
    double all = 0;
    // The share base counts only positive totals. Example: sums 300, 100 and -50 give a base of
    // 400 and slices of 75.0% and 25.0%; the -50 gets no slice.
    for (const QString &c : t.order) all += std::max(0.0, t.sums[c][0]);
    for (const QString &c : t.order) {
        const double v = t.sums[c][0];
        if (v <= 0) continue; // net returns have no share
        QPieSlice *slice = series->append(QStringLiteral("%1 %2%").arg(c).arg(all > 0 ? 100.0 * v / all : 0, 0, 'f', 1), v);
        slice->setLabelVisible(true);
    }
    chart->addSeries(series);
    // Each slice label already carries the name and share.
    chart->legend()->setVisible(false);
    return chart;
}

QChart *lines(const ChartSpec &spec, const AnalysisPages &pages, QChart *chart)
{
    // QMap keeps series in name order, so line order follows the label text.
    QMap<QString, QMap<QString, double>> bySeries; // series -> month -> value
    QStringList months;
    for (int p : spec.pages) {
        if (p < 0 || p >= pages.size()) continue;
        for (const Row &r : pages[p].rows) {
            // Month keys are "yyyy-MM" text, so the plain sort below puts them in calendar order.
            const QString month = r.dateTime(spec.date).toString(QStringLiteral("yyyy-MM"));
            if (!months.contains(month)) months << month;
            QString s = r.text(spec.label).trimmed();
            if (s.isEmpty()) s = QStringLiteral("(无)");
            // Only the first value column is drawn.
            bySeries[s][month] += r.decimal(spec.values.value(0)).toDouble();
        }
    }
    months.sort();
    if (months.isEmpty()) return chart;
    auto *axisX = new QBarCategoryAxis;
    axisX->append(months);
    chart->addAxis(axisX, Qt::AlignBottom);
    auto *axisY = new QValueAxis;
    axisY->setLabelFormat(QStringLiteral("%.0f"));
    chart->addAxis(axisY, Qt::AlignLeft);
    double low = 0, high = 0;
    for (auto it = bySeries.cbegin(); it != bySeries.cend(); ++it) {
        auto *series = new QLineSeries;
        series->setName(it.key());
        series->setPointsVisible(true);
        for (int i = 0; i < months.size(); ++i) {
            // A month a series has no rows for plots as zero; x is the month's index on the
            // category axis.
            const double v = it.value().value(months[i]);
            low = std::min(low, v);
            high = std::max(high, v);
            series->append(i, v);
        }
        chart->addSeries(series);
        series->attachAxis(axisX);
        series->attachAxis(axisY);
    }
    // Because low and high start at 0, the axis always includes zero. When every value is zero the
    // range becomes 0 to 1, so it is not empty.
    axisY->setRange(low, high > low ? high : low + 1);
    axisY->applyNiceNumbers();
    return chart;
}

} // namespace

QChart *buildAnalysisChart(const ChartSpec &spec, const AnalysisPages &pages, const QHash<QString, QString> &captions)
{
    // The new chart goes back to the caller, which in the frame hands it to a QChartView.
    auto *chart = new QChart;
    chart->setTitle(spec.title);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignBottom);
    QFont font = chart->titleFont();
    font.setPointSize(font.pointSize() + 2);
    font.setBold(true);
    chart->setTitleFont(font);
    switch (spec.kind) {
    case ChartSpec::Bars: return bars(spec, pages, captions, chart);
    case ChartSpec::Pie: return pie(spec, pages, chart);
    case ChartSpec::Lines: return lines(spec, pages, chart);
    // None yields the titled chart with no series.
    case ChartSpec::None: break;
    }
    return chart;
}

} // namespace storeroom
