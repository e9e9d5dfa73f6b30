/*
 * Lookups and range rules for report data. Columns, tables and variables are found by name with
 * letter case ignored, and a table's printed record range is clamped to its rows.
 */
#include "ReportData.h"

#include <QStringList>

namespace storeroom {

int ReportTable::column(const QString &field) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].name.compare(field, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QVariant ReportTable::value(int row, int col) const
{
    // An out-of-range row or a negative column gives a null QVariant; a column past the end of a
    // short row is also null through QVector::value.
    if (row < 0 || row >= rows.size() || col < 0) return {};
    return rows[row].value(col);
}

int ReportTable::rangeBegin() const
{
    return qBound(0, first, int(rows.size()));
}

int ReportTable::rangeEnd() const
{
    const int end = last < 0 ? int(rows.size()) : last + 1;
    // last -1 means through the final row. With 5 rows, first 2 and last 9 give the range 2…5;
    // first 4 and last 1 give an empty range, because end is never below begin.
    return qBound(rangeBegin(), end, int(rows.size()));
}

const ReportTable *ReportInput::table(const QString &name) const
{
    for (const ReportTable &t : tables)
        if (t.name.compare(name, Qt::CaseInsensitive) == 0) return &t;
    return nullptr;
}

bool ReportInput::hasVariable(const QString &name) const
{
    for (const auto &v : variables)
        if (v.first.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QString ReportInput::variable(const QString &name) const
{
    // Searches from the back so the latest duplicate wins, which is what makes later variable
    // lines override earlier ones.
    for (auto it = variables.crbegin(); it != variables.crend(); ++it)
        if (it->first.compare(name, Qt::CaseInsensitive) == 0) return it->second;
    return {};
}

void ReportInput::addVariableLines(const QStringList &lines)
{
    for (const QString &line : lines) {
        const int eq = line.indexOf(u'=');
        // Lines with no '=', or with nothing before it, are skipped.
        if (eq <= 0) continue;
        const QString value = line.mid(eq + 1);
        // A variable without a value is not offered to the report.
        if (value.isEmpty()) continue;
        variables.append({line.left(eq), value});
    }
}

} // namespace storeroom
