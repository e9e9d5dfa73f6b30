#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace storeroom {

class Database;
class DataSet;
class TDBGridehEx;
class TKVQQuery;

// Windows that can show a given record when another window asks
// (bills, list windows).
class IViewDetailBill {
public:
    virtual ~IViewDetailBill() = default;
    virtual void ViewDetailData(const QString &moduleFile, const QString &primaryKey, const QString &primaryVal,
                                const QString &goodsId) = 0;
};

// The data-set entry points of the common function service: interactive
// query, printing, report design, export, layouts and showing a record in
// its module. The dialogs behind them are found through their dialog kinds,
// so a missing one ends in the usual lookup failure.
namespace FormServices {

// ModuleList id of a module key's package label and class (letter case
// ignored); 0 when there is none. count gets the number of matching rows.
int moduleIdOf(Database &db, const QString &package, const QString &moduleName, int *count = nullptr);

// The condition dialog (installed by the condition builder screen); true
// when the operator accepted, with the clause in query.QueryTerm.
using QueryDialog = std::function<bool(TKVQQuery &query)>;
void setQueryDialog(QueryDialog dialog);

// Offers the data set's fields to the condition dialog and, when accepted,
// reopens the data set with the condition merged into its statement (sql
// replaces the statement when given). False without a statement or when
// cancelled; an open failure shows its box and still gives true.
bool QueryData(DataSet &dataSet, const QString &caption, const QString &sql);

// Report window (dialog kind DtlReportPrint). Arguments handed on:
// "print"/"design", the data sets (QList<QObject*>), title, mid, did, variables.
void PrintDataSetReportPrint(const QList<DataSet *> &dataSets, const QString &title, const QString &mid,
                             const QString &did, const QStringList &vars);
void PrintDataSetReportDesign(const QList<DataSet *> &dataSets, const QString &name, const QString &caption,
                              const QString &did, const QStringList &vars);
// Export window (DtlExportData): the data sets and their descriptions.
void ExportData(const QList<DataSet *> &dataSets, const QStringList &titles);
// Layout dialog (DtlSetLayout): file, collection, grids (QList<QObject*>),
// grid component names, name list. True when the dialog saved a layout.
bool SetLayout(const QString &cfgFile, const QString &collection, const QList<TDBGridehEx *> &grids,
               const QStringList &componentNames, const QString &names);

// Opens (or brings up) the module of a key after the module-list and RUN
// checks and asks it to show the record.
void ViewDetailData(const QString &moduleFile, const QString &primaryKey, const QString &primaryVal,
                    const QString &goodsId);

} // namespace FormServices
} // namespace storeroom
