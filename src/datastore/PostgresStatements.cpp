/*
 * Runs parameterised SQL on a libpq connection and turns the results into RowSets. select and exec
 * both go through run, which calls statement to get a server-side prepared statement for the SQL
 * text, converts each parameter to text with textOf, and executes it with PQexecPrepared.
 * prepared_ maps each SQL text to its server-side name for the connection's life, and named_
 * numbers new names. Each PGresult is owned by a Result, so it is cleared on every path, including
 * throws. Each cell is converted by valueOf according to its column's type number.
 */
#include "PostgresStatements.h"

#include <QSqlDriver>
#include <libpq-fe.h>

#include <vector>

namespace storeroom {

namespace {

// Type numbers from PostgreSQL's pg_type catalogue.
enum Oid : unsigned {
    kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kRegproc = 24, kOid = 26, kXid = 28, kCid = 29,
    kFloat4 = 700, kFloat8 = 701, kDate = 1082, kTime = 1083, kTimestamp = 1114, kTimestampTz = 1184,
    kTimeTz = 1266, kNumeric = 1700,
};

// Gives the Qt type of a null cell, so a null keeps its column's type; any type number not listed
// becomes QString.
QMetaType typeOf(unsigned oid)
{
    switch (oid) {
    case kBool: return QMetaType::fromType<bool>();
    case kInt8: return QMetaType::fromType<qlonglong>();
    case kInt2: case kInt4: case kOid: case kRegproc: case kXid: case kCid: return QMetaType::fromType<int>();
    case kNumeric: case kFloat4: case kFloat8: return QMetaType::fromType<double>();
    case kDate: return QMetaType::fromType<QDate>();
    case kTime: case kTimeTz: return QMetaType::fromType<QTime>();
    case kTimestamp: case kTimestampTz: return QMetaType::fromType<QDateTime>();
    case kBytea: return QMetaType::fromType<QByteArray>();
    default: return QMetaType::fromType<QString>();
    }
}

// One value as Qt's driver reads it (decimals as text: high precision).
QVariant valueOf(const PGresult *r, int row, int column, unsigned oid)
{
    // A null becomes a typed null variant, not an empty one.
    if (PQgetisnull(r, row, column)) return QVariant(typeOf(oid), nullptr);
    const char *v = PQgetvalue(r, row, column);
    const int length = PQgetlength(r, row, column);
    switch (oid) {
    // PostgreSQL writes booleans as "t" or "f"; any other first character reads as false.
    case kBool: return QVariant(v[0] == 't');
    case kInt8: {
        const QByteArray digits = QByteArray::fromRawData(v, length);
        // Only a leading minus sign selects the signed parse; "42" gives qulonglong 42 while "-42"
        // gives qlonglong -42.
        return v[0] == '-' ? QVariant(digits.toLongLong()) : QVariant(digits.toULongLong());
    }
    // libpq's text values end in a terminating zero, so atoi reads only this cell.
    case kInt2: case kInt4: case kOid: case kRegproc: case kXid: case kCid: return QVariant(atoi(v));
    // Kept as text so digits beyond a double's precision are not lost.
    case kNumeric: return QString::fromLatin1(v, length);
    case kFloat4: case kFloat8: {
        // The special float spellings are matched case-insensitively before parsing; text that
        // still fails to parse gives an invalid variant.
        if (qstricmp(v, "NaN") == 0) return qQNaN();
        if (qstricmp(v, "Infinity") == 0) return qInf();
        if (qstricmp(v, "-Infinity") == 0) return -qInf();
        bool ok = false;
        const double d = QByteArray::fromRawData(v, length).toDouble(&ok);
        return ok ? QVariant(d) : QVariant();
    }
    case kDate: return QDate::fromString(QString::fromLatin1(v, length), Qt::ISODate);
    case kTime: case kTimeTz: return QTime::fromString(QString::fromLatin1(v, length), Qt::ISODate);
    case kTimestamp: case kTimestampTz:
        // Whole seconds, the common case, without Qt's parser.
        if (length == 19) return variantToDateTime(QString::fromLatin1(v, length));
        // Other lengths, such as a fraction ("…:05.123") or a zone ("…+08"), go to Qt's ISO
        // parser.
        return QDateTime::fromString(QString::fromLatin1(v, length), Qt::ISODate);
    case kBytea: {
        size_t size = 0;
        // The escaped text is decoded into a buffer libpq allocates; it is copied into the
        // QByteArray and then released with PQfreemem.
        unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(v), &size);
        QByteArray out(reinterpret_cast<const char *>(bytes), qsizetype(size));
        PQfreemem(bytes);
        return out;
    }
    // Text, varchar and every other type are read as UTF-8.
    default: return QString::fromUtf8(v, length);
    }
}

// Prefers the result's own message and falls back to the connection's when there is no result or
// its message is empty; trimming drops libpq's trailing newline.
QString errorText(PGconn *c, const PGresult *r)
{
    const char *message = r ? PQresultErrorMessage(r) : nullptr;
    if (!message || !*message) message = PQerrorMessage(c);
    return QString::fromUtf8(message).trimmed();
}

// A parameter as text, in the form the server parses for the column.
QByteArray textOf(const QVariant &v, bool &isNull)
{
    // isNull tells the caller to send SQL NULL instead of the returned text.
    isNull = !v.isValid() || v.isNull();
    if (isNull) return {};
    switch (v.typeId()) {
    case QMetaType::QString: {
        const QString *s = static_cast<const QString *>(v.constData());
        // A null QString is also sent as NULL, while an empty non-null one is sent as ''.
        isNull = s->isNull();
        return s->toUtf8();
    }
    case QMetaType::QByteArray: {
        // bytea's hex input form.
        const QByteArray *b = static_cast<const QByteArray *>(v.constData());
        isNull = b->isNull();
        // For example, bytes 01 AB become "\x01ab".
        return "\\x" + b->toHex();
    }
    case QMetaType::Bool: return v.toBool() ? "true" : "false";
    // 17 significant digits are enough to give back the same double, and 9 the same float.
    case QMetaType::Double: return QByteArray::number(v.toDouble(), 'g', 17);
    case QMetaType::Float: return QByteArray::number(double(v.toFloat()), 'g', 9);
    // Milliseconds are always written, e.g. 08:05:00.000.
    case QMetaType::QTime: return v.toTime().toString(QStringLiteral("hh:mm:ss.zzz")).toLatin1();
    default: return v.toString().toUtf8();
    }
}

} // namespace

// Owns one PGresult and clears it when it goes out of scope.
struct PostgresStatements::Result {
    PGresult *r = nullptr;
    ~Result() { PQclear(r); }
};

// Qt's driver exposes its connection as a variant typed by name; either spelling of the pointer
// type is accepted.
pg_conn *PostgresStatements::handleOf(const QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<pg_conn *const *>(handle.constData());
}

bool PostgresStatements::isBroken(const pg_conn *handle)
{
    // A null handle counts as broken.
    return !handle || PQstatus(handle) == CONNECTION_BAD;
}

// Copies the text one character at a time, remembering the open quote character; a "?" inside
// quotes is copied as it is. Example: select ? from t where a='?' and b=? becomes select $1 from t
// where a='?' and b=$2. A doubled '' closes and reopens the quote, so it stays quoted.
QString PostgresStatements::numbered(const QString &sql)
{
    QString out;
    out.reserve(sql.size() + 16);
    QChar quote;
    int n = 0;
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'?') {
            out += u'$' + QString::number(++n);
            continue;
        }
        out += c;
    }
    return out;
}

QByteArray PostgresStatements::statement(const QString &sql, int paramCount)
{
    // The cache is keyed by the SQL text alone.
    const auto it = prepared_.constFind(sql);
    if (it != prepared_.cend()) return *it;
    // Names are kept for the connection's life; a caller building texts
    // without end is held at a thousand statements.
    if (prepared_.size() >= 1000 && PQtransactionStatus(handle_) == PQTRANS_IDLE) {
        // Only tried when no transaction is open.
        Result done{PQexec(handle_, "deallocate all")};
        // The cache is emptied only when the server confirms, so every cached name still exists on
        // the server.
        if (PQresultStatus(done.r) == PGRES_COMMAND_OK) prepared_.clear();
    }
    // Names come from a counter that is never reset (storeroom_1, storeroom_2, …), so a name is
    // not reused after a clear.
    const QByteArray name = "storeroom_" + QByteArray::number(++named_);
    // Null parameter types let the server infer each one from context. A failure throws before
    // anything is cached.
    Result r{PQprepare(handle_, name.constData(), numbered(sql).toUtf8().constData(), paramCount, nullptr)};
    if (PQresultStatus(r.r) != PGRES_COMMAND_OK) throw DbError(errorText(handle_, r.r), sql);
    prepared_.insert(sql, name);
    return name;
}

PostgresStatements::Result PostgresStatements::run(const QString &sql, const QVariantList &params)
{
    const QByteArray name = statement(sql, int(params.size()));
    // texts holds the bytes that the pointers in values refer to, so it must live until
    // PQexecPrepared returns; a null pointer sends SQL NULL.
    std::vector<QByteArray> texts(size_t(params.size()));
    std::vector<const char *> values(size_t(params.size()), nullptr);
    for (int i = 0; i < params.size(); ++i) {
        bool isNull = false;
        texts[size_t(i)] = textOf(params[i], isNull);
        if (!isNull) values[size_t(i)] = texts[size_t(i)].constData();
    }
    // Null lengths and formats mean every parameter is text, and result format 0 asks for text
    // values.
    Result r{PQexecPrepared(handle_, name.constData(), int(params.size()), values.data(), nullptr, nullptr, 0)};
    const ExecStatusType status = PQresultStatus(r.r);
    // Queries end in TUPLES_OK and other statements in COMMAND_OK; any other status throws, and r
    // still clears the result.
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) throw DbError(errorText(handle_, r.r), sql);
    return r;
}

RowSet PostgresStatements::select(const QString &sql, const QVariantList &params)
{
    const Result r = run(sql, params);
    RowSet out;
    const int columns = PQnfields(r.r);
    // All rows share one map from lower-cased name to index, so lookups ignore case; when two
    // columns share a name, the later one wins.
    auto names = std::make_shared<QHash<QString, int>>();
    std::vector<unsigned> types(size_t(columns), 0);
    for (int i = 0; i < columns; ++i) {
        const QString name = QString::fromUtf8(PQfname(r.r, i));
        out.columns << name;
        names->insert(name.toLower(), i);
        // Column types are read once here rather than for every cell.
        types[size_t(i)] = PQftype(r.r, i);
    }
    const int rows = PQntuples(r.r);
    out.rows.reserve(rows);
    for (int row = 0; row < rows; ++row) {
        QVector<QVariant> values(columns);
        for (int i = 0; i < columns; ++i) values[i] = valueOf(r.r, row, i, types[size_t(i)]);
        out.rows.append(Row(names, std::move(values)));
    }
    return out;
}

int PostgresStatements::exec(const QString &sql, const QVariantList &params)
{
    const Result r = run(sql, params);
    // PQcmdTuples gives the affected row count as text, empty for commands without one, which
    // toInt turns into 0.
    return QByteArray(PQcmdTuples(r.r)).toInt();
}

} // namespace storeroom
