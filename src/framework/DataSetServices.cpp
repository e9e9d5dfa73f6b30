/*
 * Helpers around a DataSet that forms call directly. SaveDataSet writes pending changes and turns
 * failures into a user message. CheckField collects messages for required fields that are empty.
 * readFieldProperties and applyFieldProperties load captions and required rules from the
 * TablesProperty table onto the fields. queryFieldDescriptors lists fields in a compact
 * "label?name?type" form.
 */
#include "DataSetServices.h"

#include "DataSet.h"

namespace storeroom::DataSetServices {

bool SaveDataSet(DataSet &dataSet, const QString &table, QString &msg)
{
    if (!dataSet.isOpen()) return false;
    Database &db = dataSet.database();
    const bool callersTransaction = db.inTransaction();
    try {
        // writeUpdates is used when the connection already has an open transaction, and
        // applyUpdates otherwise.
        if (callersTransaction) dataSet.writeUpdates(table);
        else dataSet.applyUpdates(table);
        return true;
    } catch (const DataSetApplyError &e) {
        switch (e.stage()) {
        case DataSetApplyError::Stage::Prepare:
            // One specific prepare message is passed through as is; every other one gets the fixed
            // prefix.
            msg = e.message() == QStringLiteral("没有设置主键标志")
                ? e.message()
                : QStringLiteral("保存数据失败,原因如下:\r") + e.message();
            break;
        case DataSetApplyError::Stage::Delete:
            // The delete case appends to msg, so text the caller already put there is kept; the
            // other cases overwrite it.
            msg += QStringLiteral("\r删除记录出错:\r") + e.message();
            break;
        case DataSetApplyError::Stage::Write:
            // Write failures carry the failing row number ahead of the prefixed reason.
            msg = QStringLiteral("\r出错行号%1\r").arg(e.row()) + QStringLiteral("保存数据失败,原因如下:\r")
                + e.message();
            break;
        }
    } catch (const StoreroomError &e) {
        msg = QStringLiteral("保存数据失败,原因如下:\r") + e.message();
    }
    return false;
}

bool CheckField(DataSet &dataSet, QString &msg)
{
    // A closed data set returns false and leaves msg untouched.
    if (!dataSet.isOpen()) return false;
    for (int i = 0; i < dataSet.fieldCount(); ++i) {
        const DataSetField &f = dataSet.field(i);
        if (!f.required) continue;
        const QVariant v = dataSet.valueAt(dataSet.currentRow(), i);
        // Only the current row is checked, and an empty string counts as missing only for Text
        // fields.
        const bool missing = !v.isValid() || v.isNull() || (f.type == FieldType::Text && v.toString().isEmpty());
        if (!missing) continue;
        msg += f.requiredMessage.isEmpty() ? f.label() + QStringLiteral("不能为空\r") : f.requiredMessage + u'\r';
    }
    // True means something is missing. msg is appended to, so text already in it also makes this
    // return true.
    return !msg.isEmpty();
}

bool CheckFieldUnique(DataSet &, QString &)
{
    return true;
}

QVector<DataSetFieldProperty> readFieldProperties(Database &db, const QString &table)
{
    QVector<DataSetFieldProperty> out;
    const RowSet rows = db.select(QStringLiteral("select FieldName, cName, bNull, bNullMessage from TablesProperty "
                                                 "where lower(tableName) = lower(?)"),
                                  {table});
    for (const Row &r : rows) {
        DataSetFieldProperty p;
        // Field names are trimmed and the table name is matched without case, so spacing and case
        // differences in TablesProperty still match.
        p.fieldName = r.text(QStringLiteral("FieldName")).trimmed();
        p.caption = r.text(QStringLiteral("cName"));
        p.required = r.flag(QStringLiteral("bNull"));
        p.requiredMessage = r.text(QStringLiteral("bNullMessage"));
        out << p;
    }
    return out;
}

void applyFieldProperties(DataSet &dataSet, const QVector<DataSetFieldProperty> &properties)
{
    if (properties.isEmpty()) return;
    for (const DataSetFieldProperty &p : properties) {
        const int i = dataSet.fieldIndex(p.fieldName);
        // Properties for fields the data set does not have are skipped.
        if (i < 0) continue;
        DataSetField &f = dataSet.field(i);
        f.caption = p.caption;
        f.required = p.required;
        // The message is replaced only for required fields, so an existing message stays when the
        // property is not required. The caption is overwritten even when empty.
        if (p.required) f.requiredMessage = p.requiredMessage;
    }
    dataSet.notifyFieldsChanged();
}

void loadFieldProperty(const QStringList &tables, const QList<DataSet *> &dataSets)
{
    // tables[i] pairs with dataSets[i]. Extra entries in the longer list are ignored, the pairs
    // are handled from last to first, and null data sets are skipped.
    for (int i = qMin(tables.size(), dataSets.size()) - 1; i >= 0; --i) {
        if (!dataSets[i]) continue;
        applyFieldProperties(*dataSets[i], readFieldProperties(dataSets[i]->database(), tables[i]));
    }
}

QStringList queryFieldDescriptors(const DataSet &dataSet)
{
    QStringList out;
    for (int i = 0; i < dataSet.fieldCount(); ++i) {
        const DataSetField &f = dataSet.field(i);
        // Identity fields are left out.
        if (f.identity) continue;
        QString mark;
        switch (f.type) {
        case FieldType::Integer:
        case FieldType::Decimal: mark = QStringLiteral("I"); break;
        case FieldType::Text: mark = QStringLiteral("S"); break;
        case FieldType::Flag: mark = QStringLiteral("B"); break;
        case FieldType::DateTime: mark = QStringLiteral("D"); break;
        }
        // For example, label "Qty", name "qty" with type Integer gives "Qty?qty?I"; Integer and
        // Decimal share the mark I.
        out << f.label() + u'?' + f.name + u'?' + mark;
    }
    return out;
}

} // namespace storeroom::DataSetServices
