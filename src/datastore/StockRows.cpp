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

namespace {

// Rows go in batches of 256, then of falling powers of two down to a last
// one of up to 32 rows (a bill's lines in one statement): few statements per
// call and a bounded number of statement shapes to prepare.
template <typename Send>
void inBatches(int count, Send send)
{
    int done = 0;
    while (done < count) {
        int batch = count - done;
        if (batch > 32) {
            batch = 256;
            while (batch > count - done) batch /= 2;
        }
        send(done, batch);
        done += batch;
    }
}

} // namespace

void insertRows(Database &db, const QString &table, const QStringList &columns, const QVector<QVariantList> &rows)
{
    const QString marks = u'(' + QStringList(columns.size(), QStringLiteral("?")).join(u',') + u')';
    const QString head = QStringLiteral("insert into %1 (%2) values ").arg(table, columns.join(QStringLiteral(", ")));
    inBatches(int(rows.size()), [&](int from, int batch) {
        QVariantList params;
        params.reserve(batch * columns.size());
        for (int i = 0; i < batch; ++i) params += rows[from + i];
        db.exec(head + QStringList(batch, marks).join(u','), params);
    });
}

void updateRows(Database &db, const QString &table, const QString &key, const QStringList &columns,
                const QStringList &types, const QVector<QVariantList> &rows)
{
    // PostgreSQL types the values list by the casts; SQLite converts the
    // values by the columns' affinity as a plain update would.
    QStringList marks, names{QStringLiteral("k")}, sets;
    for (int i = 0; i <= columns.size(); ++i)
        marks << (db.isPostgres() ? QStringLiteral("cast(? as %1)").arg(types[i]) : QStringLiteral("?"));
    for (int i = 0; i < columns.size(); ++i) {
        names << QStringLiteral("c%1").arg(i);
        sets << QStringLiteral("%1 = v.c%2").arg(columns[i]).arg(i);
    }
    const QString row = u'(' + marks.join(u',') + u')';
    inBatches(int(rows.size()), [&](int from, int batch) {
        QVariantList params;
        params.reserve(batch * (columns.size() + 1));
        for (int i = 0; i < batch; ++i) params += rows[from + i];
        db.exec(QStringLiteral("with v(%1) as (values %2) update %3 set %4 from v where %3.%5 = v.k")
                    .arg(names.join(u','), QStringList(batch, row).join(u','), table, sets.join(QStringLiteral(", ")), key),
                params);
    });
}

} // namespace storeroom
