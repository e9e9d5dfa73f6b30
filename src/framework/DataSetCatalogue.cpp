#include "DataSetCatalogue.h"

#include "Database.h"

#include <QHash>
#include <QRegularExpression>

namespace storeroom {
namespace {

// Maps a declared column type onto our field types; flags are smallint by
// convention of the schema.
CatalogueColumn describe(const QString &name, const QString &declared, int declaredScale)
{
    CatalogueColumn c;
    c.name = name;
    // Branch order matters: smallint is tested before the broader "int" substring, so smallint
    // becomes Flag while bigint or integer fall to Integer. A type that matches no branch keeps
    // the default Text.
    const QString t = declared.trimmed().toLower();
    if (t.startsWith(QLatin1String("smallint")) || t.startsWith(QLatin1String("bool"))) {
        c.type = FieldType::Flag;
    } else if (t.contains(QLatin1String("int"))) {
        c.type = FieldType::Integer;
    } else if (t.startsWith(QLatin1String("numeric")) || t.startsWith(QLatin1String("decimal"))) {
        c.type = FieldType::Decimal;
        // Static, so the pattern is compiled once; it captures the second number of "(precision,
        // scale)".
        static const QRegularExpression scalePattern(QStringLiteral("\\(\\s*\\d+\\s*,\\s*(\\d+)\\s*\\)"));
        const auto m = scalePattern.match(t);
        // The catalogue's own scale wins, then the one written in the type, then 4. For example,
        // "numeric(10,2)" with declaredScale -1 gives 2.
        if (declaredScale >= 0) c.scale = declaredScale;
        else if (m.hasMatch()) c.scale = m.captured(1).toInt();
        else c.scale = 4;
        // Clamped to 0..6, so "numeric(20,8)" ends up with scale 6.
        c.scale = qBound(0, c.scale, 6);
    } else if (t.startsWith(QLatin1String("real")) || t.startsWith(QLatin1String("double"))
               || t.startsWith(QLatin1String("float"))) {
        c.type = FieldType::Decimal;
        c.scale = 4;
    } else if (t.startsWith(QLatin1String("timestamp")) || t.startsWith(QLatin1String("date"))
               || t.startsWith(QLatin1String("time"))) {
        c.type = FieldType::DateTime;
    }
    return c;
}

QVector<CatalogueColumn> readSqlite(Database &db, const QString &table)
{
    QVector<CatalogueColumn> out;
    // pk is the column's 1-based position in the primary key and 0 for non-key columns, so any
    // value above 0 marks a key column.
    const RowSet rows = db.select(QStringLiteral("select name, type, pk from pragma_table_info(?)"), {table});
    int keyColumns = 0;
    for (const Row &r : rows) {
        CatalogueColumn c = describe(r.text(QStringLiteral("name")), r.text(QStringLiteral("type")), -1);
        c.primaryKey = r.integer(QStringLiteral("pk")) > 0;
        keyColumns += c.primaryKey ? 1 : 0;
        out << c;
    }
    // Identity columns are declared "integer primary key autoincrement".
    const QString ddl = db.scalar(QStringLiteral("select sql from sqlite_master where type = 'table' and name = ?"),
                                  {table}).toString();
    // The whole CREATE TABLE text is searched, so the word anywhere in the statement counts.
    const bool autoincrement = ddl.contains(QLatin1String("autoincrement"), Qt::CaseInsensitive);
    for (CatalogueColumn &c : out)
        c.identity = autoincrement && keyColumns == 1 && c.primaryKey && c.type == FieldType::Integer;
    return out;
}

QVector<CatalogueColumn> readPostgres(Database &db, const QString &table)
{
    QVector<CatalogueColumn> out;
    const RowSet keys = db.select(QStringLiteral(
        "select k.column_name from information_schema.table_constraints c "
        "join information_schema.key_column_usage k on k.constraint_name = c.constraint_name "
        "and k.table_schema = c.table_schema and k.table_name = c.table_name "
        "where c.constraint_type = 'PRIMARY KEY' and c.table_schema = current_schema() and c.table_name = ?"),
        {table});
    // Key names are lower-cased so the match below ignores case.
    QStringList keyNames;
    for (const Row &r : keys) keyNames << r.text(QStringLiteral("column_name")).toLower();
    const RowSet rows = db.select(QStringLiteral(
        "select column_name, data_type, numeric_scale, is_identity, column_default "
        "from information_schema.columns where table_schema = current_schema() and table_name = ? "
        "order by ordinal_position"), {table});
    for (const Row &r : rows) {
        const QVariant scale = r.value(QStringLiteral("numeric_scale"));
        CatalogueColumn c = describe(r.text(QStringLiteral("column_name")), r.text(QStringLiteral("data_type")),
                                     scale.isNull() ? -1 : scale.toInt());
        c.primaryKey = keyNames.contains(c.name.toLower());
        // Identity covers both declared identity columns and serial-style columns whose default
        // draws from a sequence.
        c.identity = r.text(QStringLiteral("is_identity")).compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0
                     || r.text(QStringLiteral("column_default")).startsWith(QLatin1String("nextval("));
        out << c;
    }
    return out;
}

QHash<QString, QVector<CatalogueColumn>> &cache()
{
    // A single map shared by every connection; the connection name in the key keeps their entries
    // apart.
    static QHash<QString, QVector<CatalogueColumn>> columns;
    return columns;
}

} // namespace

QString catalogueTable(Database &db, const QString &table)
{
    // The name is trimmed and compared without case against db.tables(), and the catalogue's
    // spelling is returned. Empty input returns empty without querying.
    const QString wanted = table.trimmed();
    if (wanted.isEmpty()) return {};
    for (const QString &t : db.tables())
        if (t.compare(wanted, Qt::CaseInsensitive) == 0) return t;
    return {};
}

QVector<CatalogueColumn> catalogueColumns(Database &db, const QString &table)
{
    // For example, " Orders " on connection "main" gives the key "main/orders". The cache is
    // checked before the name is resolved, so a hit costs no query.
    const QString key = db.connection().connectionName() + u'/' + table.trimmed().toLower();
    auto it = cache().constFind(key);
    if (it != cache().cend()) return *it;
    const QString name = catalogueTable(db, table);
    if (name.isEmpty()) return {};
    QVector<CatalogueColumn> columns = db.isPostgres() ? readPostgres(db, name) : readSqlite(db, name);
    cache().insert(key, columns);
    return columns;
}

} // namespace storeroom
