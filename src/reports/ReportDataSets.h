#pragma once

#include "ReportData.h"

#include <QList>
#include <QStringList>

namespace storeroom {

class DataSet;

// The print job of one print or design run.
struct ReportJob {
    enum class Mode { Print, Design };
    enum class Output { Preview, Printer, Pdf };
    enum RangeStart { FromFirst = 0, FromCurrent = 1 };
    enum RangeEnd { ToLast = 0, ToCurrent = 1, GivenRows = 2 };
    Mode mode = Mode::Print;
    Output output = Output::Preview;
    bool otherPrinter = false; // show the printer dialog
    bool currentOnly = false;  // "只打印当前数据"
    int rangeStart = FromFirst;
    int rangeEnd = ToLast;
    int rowCount = 0;
    QString logTable;
    QString logBillNo;
    QString section;
    QString id;
    QString name;
    QString date;
};

// A data set as a report data set "fr" + its name, with the job's record
// range: the bill head only its current record, the bill lines (or a data
// set tagged 100) every record, any other the chosen range. Columns follow
// the grid that shows the data set (visible columns in layout order,
// captions, widths, footers) when there is one.
ReportTable reportTableOf(const DataSet &dataSet, const ReportJob &job);
ReportInput reportInputOf(const QList<DataSet *> &dataSets, const ReportJob &job, const QStringList &variables,
                          const QString &title);

} // namespace storeroom
