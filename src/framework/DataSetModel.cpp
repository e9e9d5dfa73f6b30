/*
 * Exposes a DataSet as a flat Qt table model: one row per data-set row, one column per field. It
 * relays the data set's reset, insert, remove and value signals into the matching model
 * notifications. Field types are mapped onto display, edit, check-state and alignment roles. Edits
 * are routed back through moveTo and setValue, so the data set's own rules decide, and refusals
 * are surfaced. The data set is held by a QPointer, so every method tolerates its destruction.
 */
#include "DataSetModel.h"

#include "DataSet.h"

namespace storeroom {

DataSetModel::DataSetModel(DataSet *dataSet, QObject *parent) : QAbstractTableModel(parent), dataSet_(dataSet)
{
    connect(dataSet, &DataSet::aboutToReset, this, [this] {
        // resetting_ pairs the notifications: a repeated aboutToReset opens only one reset, and a
        // reset that arrives without aboutToReset still calls beginResetModel before
        // endResetModel.
        if (resetting_) return;
        resetting_ = true;
        beginResetModel();
    });
    connect(dataSet, &DataSet::reset, this, [this] {
        if (!resetting_) beginResetModel();
        resetting_ = false;
        endResetModel();
    });
    // Each insert or remove covers a single row, and the about-to and done signals must arrive in
    // pairs.
    connect(dataSet, &DataSet::aboutToInsertRow, this, [this](int row) { beginInsertRows({}, row, row); });
    connect(dataSet, &DataSet::rowInserted, this, [this](int) { endInsertRows(); });
    connect(dataSet, &DataSet::aboutToRemoveRow, this, [this](int row) { beginRemoveRows({}, row, row); });
    connect(dataSet, &DataSet::rowRemoved, this, [this](int) { endRemoveRows(); });
    connect(dataSet, &DataSet::valueChanged, this, [this](int row, int field) {
        // Field index is used directly as the column, matching columnCount being fieldCount.
        const QModelIndex i = index(row, field);
        emit dataChanged(i, i);
    });
    connect(dataSet, &DataSet::fieldsChanged, this, [this] {
        // Skipped when there are no columns, since the range 0..-1 would be invalid.
        if (columnCount() > 0) emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    });
}

void DataSetModel::setColumnReadOnly(int column, bool readOnly)
{
    if (readOnly) readOnlyColumns_.insert(column);
    else readOnlyColumns_.remove(column);
}

bool DataSetModel::isColumnReadOnly(int column) const
{
    return readOnlyColumns_.contains(column);
}

bool DataSetModel::isEditable(const QModelIndex &index) const
{
    if (!dataSet_ || !index.isValid() || dataSet_->isReadOnly()) return false;
    const DataSetField &f = dataSet_->field(index.column());
    // A cell is editable only when the data set is writable, the field is not read-only,
    // calculated or identity, and no column override applies.
    return !f.readOnly && !f.calculated && !f.identity && !readOnlyColumns_.contains(index.column());
}

void DataSetModel::setColumnCaption(int column, const QString &caption)
{
    // An empty caption drops the override, so headerData falls back to the field's label.
    if (caption.isEmpty()) captions_.remove(column);
    else captions_.insert(column, caption);
    emit headerDataChanged(Qt::Horizontal, column, column);
}

int DataSetModel::columnOfField(const QString &field) const
{
    return dataSet_ ? dataSet_->fieldIndex(field) : -1;
}

int DataSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !dataSet_ ? 0 : dataSet_->rowCount();
}

int DataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !dataSet_ ? 0 : dataSet_->fieldCount();
}

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    if (!dataSet_ || !index.isValid()) return {};
    const DataSetField &f = dataSet_->field(index.column());
    const QVariant v = dataSet_->valueAt(index.row(), index.column());
    switch (role) {
    case Qt::DisplayRole:
        // Flags get no display text, so the grid shows only their check box.
        return f.type == FieldType::Flag ? QVariant() : QVariant(f.displayText(v));
    case Qt::EditRole:
        // A null date is returned as an invalid QDateTime rather than null, so editors still
        // receive a date-time value.
        if (f.type == FieldType::DateTime) return v.isNull() ? QVariant(QDateTime()) : v;
        if (f.type == FieldType::Flag) return v.toBool();
        // Decimals are edited as their full string and nulls as an empty string, with no display
        // rounding applied.
        if (f.type == FieldType::Decimal && !v.isNull()) return v.value<Decimal>().toString();
        return v.isNull() ? QVariant(QString()) : QVariant(v.toString());
    case Qt::CheckStateRole:
        if (f.type == FieldType::Flag) return v.toBool() ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        if (f.type == FieldType::Decimal || f.type == FieldType::Integer)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

bool DataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!dataSet_ || !isEditable(index)) return false;
    const DataSetField &f = dataSet_->field(index.column());
    QVariant v = value;
    if (role == Qt::CheckStateRole) {
        if (f.type != FieldType::Flag) return false;
        // A check box change becomes a bool, which normalize accepts for Flag fields.
        v = value.toInt() == Qt::Checked;
    } else if (role != Qt::EditRole) {
        return false;
    }
    // setValue takes no row, so the target row is made current first, and a failed move refuses
    // the write.
    const bool ok = dataSet_->moveTo(index.row()) && dataSet_->setValue(f.name, v);
    lastWriteRefused_ = !ok;
    // Emitted only when the data set gave a reason it has not already shown, which avoids a second
    // message for the same refusal.
    if (!ok && !dataSet_->lastRefusal().isEmpty() && !dataSet_->lastRefusalShown()) emit refused(dataSet_->lastRefusal());
    return ok;
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (!dataSet_) return {};
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < dataSet_->fieldCount())
        return captions_.value(section, dataSet_->field(section).label());
    if (orientation == Qt::Vertical && role == Qt::DisplayRole) return section + 1;
    return {};
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex &index) const
{
    if (!dataSet_ || !index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const bool editable = isEditable(index);
    // Flag cells become checkable instead of text-editable, so editing them goes through
    // CheckStateRole.
    if (dataSet_->field(index.column()).type == FieldType::Flag) {
        if (editable) flags |= Qt::ItemIsUserCheckable;
    } else if (editable) {
        flags |= Qt::ItemIsEditable;
    }
    return flags;
}

void DataSetModel::sort(int column, Qt::SortOrder order)
{
    if (dataSet_) dataSet_->sortBy(column, order);
}

} // namespace storeroom
