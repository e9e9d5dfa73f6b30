#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVector>

namespace storeroom::test {

// A cell of a generated worksheet: QString, double, bool, QDate or null.
using FixtureRow = QVector<QVariant>;
struct FixtureSheet {
    QString name;
    QVector<FixtureRow> rows;  // row 0 is worksheet row 1
    QVector<QVector<int>> merges;  // {firstRow, firstCol, lastRow, lastCol}, from 0
};

// Writes an .xlsx with libxlsxwriter; inlineStrings writes the strings into
// the cells (constant-memory mode) instead of the shared-string table.
void writeXlsx(const QString &path, const QVector<FixtureSheet> &sheets, bool inlineStrings = false);
// Writes a zip archive of the given entries (name, content).
void writeZip(const QString &path, const QVector<QPair<QString, QByteArray>> &entries);
// An .xlsx of one sheet "报价" whose rows 1..rows hold a goods code in A, a
// name in B, a price in E and a note in the last column (XFD): small on disk,
// sixteen thousand columns wide.
void writeWideXlsx(const QString &path, int rows, int lastColumnRepeats = 1);
void writeBytes(const QString &path, const QByteArray &bytes);
QByteArray readBytes(const QString &path);

} // namespace storeroom::test
