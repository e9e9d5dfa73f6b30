/*
 * Runs SQL directly through SQLite's C interface on the handle Qt's driver opened. statement
 * prepares the SQL text, rejects anything after the first statement, and caches prepared
 * statements by text in kept_ when asked to keep them. bind checks the parameter count and binds
 * each value with bindValue. select and exec step the statement, then reset a kept statement for
 * reuse or finalise a one-off one. On failure, fail throws DbError with SQLite's message after the
 * same cleanup. The destructor finalises every kept statement.
 */
#include "SqliteStatements.h"

#include <QSqlDriver>
#include <sqlite3.h>

namespace storeroom {

namespace {

// Null as Qt's driver sees it: an empty variant or a null string, byte
// array or date-time.
bool isNullValue(const QVariant &v)
{
    // Besides invalid and null variants, a variant holding a null string, byte array, date, time
    // or date-time counts as NULL.
    if (!v.isValid() || v.isNull()) return true;
    switch (v.typeId()) {
    case QMetaType::QString: return static_cast<const QString *>(v.constData())->isNull();
    case QMetaType::QByteArray: return static_cast<const QByteArray *>(v.constData())->isNull();
    case QMetaType::QDateTime: return static_cast<const QDateTime *>(v.constData())->isNull();
    case QMetaType::QDate: return static_cast<const QDate *>(v.constData())->isNull();
    case QMetaType::QTime: return static_cast<const QTime *>(v.constData())->isNull();
    default: return false;
    }
}

int bindText(sqlite3_stmt *stmt, int i, const QString &text)
{
    // The length is in bytes of UTF-16, and SQLITE_TRANSIENT makes SQLite copy the text before the
    // call returns.
    return sqlite3_bind_text16(stmt, i, text.utf16(), int(text.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
}

int bindValue(sqlite3_stmt *stmt, int i, const QVariant &v)
{
    if (isNullValue(v)) return sqlite3_bind_null(stmt, i);
    switch (v.typeId()) {
    case QMetaType::QByteArray: {
        const QByteArray bytes = v.toByteArray();
        return sqlite3_bind_blob(stmt, i, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    }
    case QMetaType::Int:
    case QMetaType::Bool:
        // Booleans are stored as 0 or 1.
        return sqlite3_bind_int(stmt, i, v.toInt());
    case QMetaType::Double:
        return sqlite3_bind_double(stmt, i, v.toDouble());
    case QMetaType::UInt:
    case QMetaType::LongLong:
        // An unsigned int goes through 64 bits, so values above the int range keep their sign.
        return sqlite3_bind_int64(stmt, i, v.toLongLong());
    case QMetaType::QDateTime:
        return bindText(stmt, i, v.toDateTime().toString(Qt::ISODateWithMs));
    case QMetaType::QTime:
        return bindText(stmt, i, v.toTime().toString(QStringLiteral("hh:mm:ss.zzz")));
    case QMetaType::QString:
        return bindText(stmt, i, *static_cast<const QString *>(v.constData()));
    default:
        return bindText(stmt, i, v.toString());
    }
}

// Read as stored (UTF-8) and decoded by Qt: SQLite's own conversion to
// UTF-16 allocated and translated byte by byte, a fifth of reading a row.
QString columnText(sqlite3_stmt *stmt, int i)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
    return QString::fromUtf8(text, sqlite3_column_bytes(stmt, i));
}

QVariant columnValue(sqlite3_stmt *stmt, int i)
{
    switch (sqlite3_column_type(stmt, i)) {
    // Every integer is read as qlonglong, whatever width it was bound with.
    case SQLITE_INTEGER: return QVariant(qlonglong(sqlite3_column_int64(stmt, i)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(stmt, i));
    // NULL is read as a null QString-typed variant.
    case SQLITE_NULL: return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, i)), sqlite3_column_bytes(stmt, i));
    default: return columnText(stmt, i);
    }
}

} // namespace

SqliteStatements::~SqliteStatements()
{
    // Kept statements must be finalised before the connection closes; one-off statements were
    // finalised already.
    for (sqlite3_stmt *stmt : std::as_const(kept_)) sqlite3_finalize(stmt);
}

sqlite3 *SqliteStatements::handleOf(const QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

sqlite3_stmt *SqliteStatements::statement(const QString &sql, bool keep)
{
    // Only kept statements are looked up in the cache.
    if (keep) {
        const auto it = kept_.constFind(sql);
        if (it != kept_.cend()) return *it;
    }
    sqlite3_stmt *stmt = nullptr;
    const void *tail = nullptr;
    const int bytes = int(sql.size() * sizeof(char16_t));
    // Kept statements are prepared with the persistent hint for long reuse.
    if (sqlite3_prepare16_v3(handle_, sql.utf16(), bytes, keep ? SQLITE_PREPARE_PERSISTENT : 0, &stmt, &tail) != SQLITE_OK) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(handle_));
        // The message is read before finalising, since finalising can change the connection's
        // error.
        sqlite3_finalize(stmt);
        throw DbError(message, sql);
    }
    // Like Qt's driver: one statement per call, never a second one smuggled in.
    const auto *rest = static_cast<const QChar *>(tail);
    // The tail points past the first statement; only whitespace may follow. "select 1; " passes,
    // while "select 1; delete from t" throws.
    if (rest && !QStringView(rest, sql.constData() + sql.size() - rest).trimmed().isEmpty()) {
        sqlite3_finalize(stmt);
        throw DbError(QStringLiteral("Unable to execute multiple statements at a time"), sql);
    }
    // Text holding only whitespace or comments prepares to a null statement.
    if (!stmt) throw DbError(QStringLiteral("No query"), sql);
    if (keep) {
        // Statements are kept by their text; a caller building texts
        // without end must not grow the cache without end.
        if (kept_.size() >= 1000) {
            // When the cache is full, every kept statement is finalised and the cache is emptied.
            for (sqlite3_stmt *old : std::as_const(kept_)) sqlite3_finalize(old);
            kept_.clear();
        }
        kept_.insert(sql, stmt);
    }
    return stmt;
}

void SqliteStatements::bind(sqlite3_stmt *stmt, const QString &sql, const QVariantList &params)
{
    // The statement is reset so a kept one stays usable after the throw.
    if (sqlite3_bind_parameter_count(stmt) != params.size()) {
        sqlite3_reset(stmt);
        throw DbError(QStringLiteral("Parameter count mismatch"), sql);
    }
    for (int i = 0; i < params.size(); ++i)
        if (bindValue(stmt, i + 1, params[i]) != SQLITE_OK) fail(stmt, true, sql);
}

// A kept statement is reset and its bindings cleared so the next call can reuse it; a one-off
// statement is finalised.
void SqliteStatements::fail(sqlite3_stmt *stmt, bool keep, const QString &sql)
{
    const QString message = QString::fromUtf8(sqlite3_errmsg(handle_));
    if (keep) {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    } else {
        sqlite3_finalize(stmt);
    }
    throw DbError(message, sql);
}

RowSet SqliteStatements::select(const QString &sql, const QVariantList &params)
{
    sqlite3_stmt *stmt = statement(sql, true);
    bind(stmt, sql, params);
    // Columns are read after the first step: a schema change since the
    // statement was kept makes SQLite prepare it again there ("select *").
    int step = sqlite3_step(stmt);
    RowSet result;
    const int count = sqlite3_column_count(stmt);
    auto columns = std::make_shared<QHash<QString, int>>();
    for (int i = 0; i < count; ++i) {
        // Double quotes are stripped from column names.
        const QString name = QString(static_cast<const QChar *>(sqlite3_column_name16(stmt, i))).remove(u'"');
        result.columns << name;
        columns->insert(name.toLower(), i);
    }
    // The first row was already fetched by the step above.
    for (; step == SQLITE_ROW; step = sqlite3_step(stmt)) {
        QVector<QVariant> values(count);
        for (int i = 0; i < count; ++i) values[i] = columnValue(stmt, i);
        result.rows.append(Row(columns, std::move(values)));
    }
    if (step != SQLITE_DONE) fail(stmt, true, sql);
    // Resetting ends the read so the statement can run again, and clearing the bindings drops the
    // bound copies.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return result;
}

int SqliteStatements::exec(const QString &sql, const QVariantList &params)
{
    const bool keep = !params.isEmpty();
    sqlite3_stmt *stmt = statement(sql, keep);
    bind(stmt, sql, params);
    int step;
    // Rows from statements that return any are stepped through and dropped.
    while ((step = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    if (step != SQLITE_DONE) fail(stmt, keep, sql);
    // Read before the reset or finalise; it counts rows changed by the most recent insert, update
    // or delete on the connection.
    const int changed = sqlite3_changes(handle_);
    if (keep) {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    } else {
        sqlite3_finalize(stmt);
    }
    return changed;
}

} // namespace storeroom
