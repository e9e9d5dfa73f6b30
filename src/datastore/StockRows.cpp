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

namespace storeroom {

void insertRows(Database &db, const QString &table, const QStringList &columns, const QVector<QVariantList> &rows)
{
    const QString marks = u'(' + QStringList(columns.size(), QStringLiteral("?")).join(u',') + u')';
    const QString head = QStringLiteral("insert into %1 (%2) values ").arg(table, columns.join(QStringLiteral(", ")));
    // A few fixed batch sizes keep the number of prepared statements small.
    int done = 0;
    while (done < rows.size()) {
        const int left = int(rows.size()) - done;
        const int batch = left >= 256 ? 256 : left >= 16 ? 16 : 1;
        QVariantList params;
        params.reserve(batch * columns.size());
        for (int i = 0; i < batch; ++i) params += rows[done + i];
        db.exec(head + QStringList(batch, marks).join(u','), params);
        done += batch;
    }
}

} // namespace storeroom
