#pragma once

#include <QPair>
#include <QString>
#include <QVariant>
#include <QVector>

namespace storeroom {

// A column of a report data set, as the grid that showed it had it.
struct ReportColumn {
    enum class Footer { None, Sum, Count, Caption };
    QString name;
    QString caption;
    double widthMm = 25;
    bool visible = true;
    bool numeric = false;
    int decimals = -1; // numeric columns: decimals shown; -1 as stored
    Footer footer = Footer::None;
    QString label() const { return caption.isEmpty() ? name : caption; }
};

// One data set handed to a report ("fr" + the data set's name), with the
// record range that is printed: rows first … last (inclusive).
struct ReportTable {
    QString name;
    QVector<ReportColumn> columns;
    QVector<QVector<QVariant>> rows;
    int current = 0; // the data set's current record
    int first = 0;
    int last = -1; // -1: the last row

    int column(const QString &field) const; // letter case ignored; -1 when missing
    QVariant value(int row, int column) const;
    int rangeBegin() const;
    int rangeEnd() const; // one past the last printed row
    int printedRows() const { return rangeEnd() - rangeBegin(); }
};

// Everything a report prints: the data sets and the report variables.
struct ReportInput {
    QVector<ReportTable> tables;
    QVector<QPair<QString, QString>> variables; // name, value
    QString title;

    const ReportTable *table(const QString &name) const; // letter case ignored
    bool hasVariable(const QString &name) const;
    QString variable(const QString &name) const;
    // Adds the lines "name=value" of a form's variable list; later lines win.
    void addVariableLines(const QStringList &lines);
};

} // namespace storeroom
