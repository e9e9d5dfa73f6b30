/*
 * Serves the TablesProperty rows of each table from an in-memory cache keyed by the trimmed,
 * lower-cased table name. forTable reloads an entry when it is missing or when it is older than
 * maxAgeSeconds_. find and caption are built on top of forTable. fillFieldList adds the missing
 * column rows and then drops the table's entry, so the next read sees them.
 */
#include "FieldProperties.h"

#include "Interaction.h"

#include <QSet>
#include <algorithm>

namespace storeroom {

QVector<FieldProperty> FieldProperties::forTable(const QString &table)
{
    // " Goods" and "goods" share one cache entry.
    const QString key = table.trimmed().toLower();
    auto it = cache_.find(key);
    // With the default of 60 seconds the limit is 60000 ms; the qint64 cast keeps large limits
    // from overflowing an int. A limit of 0 or less reloads on every call.
    if (it != cache_.end() && it->age.isValid() && it->age.elapsed() < qint64(maxAgeSeconds_) * 1000) return it->rows;

    Entry entry;
    // An empty result is cached too, so a table with no rows is not queried again until its entry
    // ages out.
    const RowSet rows = db_.select(QStringLiteral("select tableName, FieldName, cName, bNull, bNullMessage from TablesProperty "
                                                  "where lower(tableName) = lower(?)"),
                                   {table.trimmed()});
    for (const Row &row : rows) {
        FieldProperty p;
        p.tableName = row.text(QStringLiteral("tableName"));
        p.fieldName = row.text(QStringLiteral("FieldName"));
        p.caption = row.text(QStringLiteral("cName"));
        p.required = row.flag(QStringLiteral("bNull"));
        p.requiredMessage = row.text(QStringLiteral("bNullMessage"));
        entry.rows << p;
    }
    // The timer starts only after the rows are read, so the query time does not count toward the
    // entry's age.
    entry.age.start();
    cache_.insert(key, entry);
    return entry.rows;
}

std::optional<FieldProperty> FieldProperties::find(const QString &table, const QString &field)
{
    std::optional<FieldProperty> found;
    // The loop does not stop at the first match.
    for (const FieldProperty &p : forTable(table))
        if (p.fieldName.compare(field, Qt::CaseInsensitive) == 0) found = p;
    return found;
}

QString FieldProperties::caption(const QString &table, const QString &field)
{
    const auto p = find(table, field);
    // A caption made only of spaces also falls back to the field name as the caller gave it.
    return p && !p->caption.trimmed().isEmpty() ? p->caption : field;
}

void FieldProperties::invalidate(const QString &table)
{
    // An empty name drops the entries of every table.
    if (table.isEmpty()) cache_.clear();
    else cache_.remove(table.trimmed().toLower());
}

QStringList FieldProperties::userTables() const
{
    QStringList tables = db_.tables();
    std::sort(tables.begin(), tables.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return tables;
}

int FieldProperties::fillFieldList(const QString &table)
{
    QString actual;
    // The last case-insensitive match supplies the stored spelling used to read the columns.
    for (const QString &t : db_.tables())
        if (t.compare(table.trimmed(), Qt::CaseInsensitive) == 0) actual = t;
    // Thrown before the transaction starts, so nothing is written for an unknown table.
    if (actual.isEmpty()) throw Refusal(QStringLiteral("数据库中不存在表[%1]").arg(table));

    Transaction tx(db_);
    QSet<QString> present;
    for (const Row &row : db_.select(QStringLiteral("select FieldName from TablesProperty where lower(tableName) = lower(?)"),
                                     {table.trimmed()}))
        present.insert(row.text(QStringLiteral("FieldName")).toLower());
    int added = 0;
    const QDateTime now = IInteraction::instance().now();
    for (const QString &column : db_.columns(actual)) {
        if (present.contains(column.toLower())) continue;
        // Rows store the caller's trimmed name, not the catalogue spelling; lookups still match
        // because they compare lower-cased names.
        db_.exec(QStringLiteral("insert into TablesProperty (tableName, FieldName, bNull, CreateTime) values (?, ?, 0, ?)"),
                 {table.trimmed(), column, now});
        // Adding the column here skips a later column that differs only in letter case.
        present.insert(column.toLower());
        ++added;
    }
    tx.commit();
    // The entry is dropped only after the commit, so the next forTable reads the new rows.
    invalidate(table);
    return added;
}

} // namespace storeroom
