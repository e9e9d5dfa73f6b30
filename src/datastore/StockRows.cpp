#include "StockRows.h"

namespace storeroom {

RowSetBuilder::RowSetBuilder(const QStringList &columns) : index_(std::make_shared<QHash<QString, int>>())
{
    set_.columns = columns;
    for (int i = 0; i < columns.size(); ++i) index_->insert(columns[i].toLower(), i);
}

void RowSetBuilder::add(const QVector<QVariant> &values)
{
    set_.rows.append(Row(index_, values));
}

} // namespace storeroom
