#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

namespace storeroom {

class DataSet;
struct DataSetField;

// Writes the rows of a data set to a file whose suffix picks the format:
// .xlsx, .csv, .html/.htm, .txt, .pdf, or .db (an SQLite file with the
// table EXPORT_TABLE). Column captions are the fields' display labels. The
// file is written beside its target under a temporary name and renamed
// into place, so it is there completely or not at all.
class DataExporter {
public:
    enum class Format { Unknown, Xlsx, Csv, Html, Txt, Pdf, Db };

    static Format formatOf(const QString &fileName);
    // The file dialog filter of every format offered.
    static QString fileFilter();
    // Throws StoreroomError with a Chinese message on failure; then no file
    // of that name was created or changed.
    static void exportTo(const DataSet &dataSet, const QString &fileName);

    // A value as the export settings format it: integers "#,###,##0",
    // decimals grouped the same way with the given count of decimals (-1:
    // as the grid shows the field, but never fewer than the value has),
    // dates "yyyy/MM/dd", date-times "yyyy/MM/dd hh:mm", flags "true"/"false".
    static QString formatValue(const DataSetField &field, const QVariant &value, int decimals = -1);
    // Decimals written for a decimal column: those the grid shows, or more
    // when a value of the column has more (a price 0.0456 shown with 2).
    static int columnDecimals(const DataSet &dataSet, int field);
    // Decimals a value needs ("0.0450" needs 3).
    static int significantDecimals(const QVariant &value);
    // Digits grouped by "," in threes ("-1234567.50" -> "-1,234,567.50").
    static QString groupThousands(const QString &number);
};

} // namespace storeroom
