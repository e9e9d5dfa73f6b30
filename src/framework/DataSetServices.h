#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace storeroom {

class DataSet;
class Database;

// Caption and required flag of one column, as TablesProperty stores them.
struct DataSetFieldProperty {
    QString fieldName;
    QString caption;
    bool required = false;
    QString requiredMessage;
};

// The data-set operations of the common function service; it forwards to
// these.
namespace DataSetServices {

// Saves the cached changes of a data set into a table (empty: the data
// set's update table): posts a pending edit, writes deletions and changed
// rows keyed by their old key values in one transaction. False with the
// reason in msg on failure ("\r出错行号<n>\r保存数据失败,原因如下:\r..." for a
// row, "\r删除记录出错:\r..." for a deletion, "没有设置主键标志" without keys);
// then nothing is written and the cache is kept for a retry. Inside a
// caller's transaction the cache is kept until the caller calls
// commitUpdates() after committing (see SaveTransaction).
bool SaveDataSet(DataSet &dataSet, const QString &table, QString &msg);

// Required-field check of the current row: each required field that is
// null, or text that is empty, appends its message + "\r" or its label +
// "不能为空\r" to msg. True when msg is not empty afterwards; false at once
// for a closed data set.
bool CheckField(DataSet &dataSet, QString &msg);

// Performs no check; true (nothing against saving).
bool CheckFieldUnique(DataSet &dataSet, QString &msg);

// The table's rows of TablesProperty (table name compared without regard to case).
QVector<DataSetFieldProperty> readFieldProperties(Database &db, const QString &table);
// Applies properties to the fields of the same name (any letter case): the
// caption, the required flag and, when required, its message; of several
// rows for a field the last wins.
void applyFieldProperties(DataSet &dataSet, const QVector<DataSetFieldProperty> &properties);
// readFieldProperties + applyFieldProperties for pairs of table and data
// set, from the last pair to the first.
void loadFieldProperty(const QStringList &tables, const QList<DataSet *> &dataSets);

// A field offered to the query-condition dialog: "label?name?I|S|B|D".
QStringList queryFieldDescriptors(const DataSet &dataSet);

} // namespace DataSetServices
} // namespace storeroom
