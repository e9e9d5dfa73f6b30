#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <QHash>
#include <QSet>

namespace storeroom {

class DataSet;

// Table model over a DataSet for grids: one column per field, captions as
// headers, flags as check boxes, sorting through the data set. Edits go
// through the data set (its gate, guards and change handlers); a refused
// edit is reported by refused() with the reason when there is one.
class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataSetModel(DataSet *dataSet, QObject *parent = nullptr);

    DataSet *dataSet() const { return dataSet_; }

    // Column read-only for users regardless of the field (e.g. per line).
    void setColumnReadOnly(int column, bool readOnly);
    bool isColumnReadOnly(int column) const;
    bool isEditable(const QModelIndex &index) const;
    int columnOfField(const QString &field) const;
    // A header caption in place of the field's label; empty: the label again.
    void setColumnCaption(int column, const QString &caption);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // The last setData() was refused (the cell keeps its value).
    bool lastWriteRefused() const { return lastWriteRefused_; }

signals:
    void refused(const QString &reason);

private:
    QPointer<DataSet> dataSet_;
    QSet<int> readOnlyColumns_;
    QHash<int, QString> captions_;
    bool resetting_ = false;
    bool lastWriteRefused_ = false;
};

} // namespace storeroom
