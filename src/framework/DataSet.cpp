/*
 * Implements an in-memory table of query rows with a cursor, edit states and cached changes that
 * are later written back to one database table. open binds named parameters, merges the extra
 * condition, runs the select and hands the rows to openRows, which builds typed fields and resets
 * the cursor. Edits move the state from Browse to Edit or Insert and mark rows Modified or
 * Inserted; deleted rows move to a separate list, and baseline_ keeps the last saved rows for
 * cancelUpdates. Saving has two stages: writeUpdates runs the statements in a transaction, then
 * commitUpdates marks the rows saved. SaveTransaction uses the two stages to write several data
 * sets before one commit.
 */
#include "DataSet.h"

#include "DataSetCatalogue.h"
#include "DataSetSql.h"
#include "MessageBoxes.h"

#include <QRegularExpression>
#include <algorithm>

namespace storeroom {

// Shows the error box before throwing, so a catcher can tell from the ShownRefusal type that the
// user has already seen the message; beginNewRow keeps that fact in lastRefusalShown_.
void refuseShown(const QString &message)
{
    MsgErrBox(message);
    throw ShownRefusal(message);
}
namespace {

// Equality used for change detection and key matching: invalid and null variants count as equal to
// each other, and two Decimals compare as Decimals rather than through QVariant's comparison.
bool sameValue(const QVariant &a, const QVariant &b)
{
    const bool an = !a.isValid() || a.isNull();
    const bool bn = !b.isValid() || b.isNull();
    if (an || bn) return an == bn;
    if (a.userType() == qMetaTypeId<Decimal>() && b.userType() == qMetaTypeId<Decimal>())
        return a.value<Decimal>() == b.value<Decimal>();
    return a == b;
}

// Orders normalized values of one field; nulls first.
int compareValues(const QVariant &a, const QVariant &b, FieldType type)
{
    const bool an = !a.isValid() || a.isNull();
    const bool bn = !b.isValid() || b.isNull();
    // Two nulls compare equal, so sortBy's stable sort keeps their existing order.
    if (an || bn) return an == bn ? 0 : (an ? -1 : 1);
    switch (type) {
    case FieldType::Decimal: {
        const Decimal x = a.value<Decimal>(), y = b.value<Decimal>();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    case FieldType::Integer: {
        const qlonglong x = a.toLongLong(), y = b.toLongLong();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    case FieldType::DateTime: {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    case FieldType::Flag:
        // false orders before true: false minus true gives -1.
        return int(a.toBool()) - int(b.toBool());
    case FieldType::Text:
        break;
    }
    // Text falls through to here and compares without case, so "abc" and "ABC" give 0.
    return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
}

// Gives a field type from the driver's value when no catalogue column describes the column; any
// other type, strings included, counts as Text.
FieldType guessType(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        return FieldType::DateTime;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return FieldType::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return FieldType::Decimal;
    case QMetaType::Bool:
        return FieldType::Flag;
    default:
        return FieldType::Text;
    }
}

// Used by boundParams both to find the end of a :name and to leave a colon inside a word alone.
bool isIdentifierChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// PostgreSQL folds unquoted names to lower case; the statement usually
// spells them as the program does ("ItemNo"), which reads better as a label.
QString spelling(const QString &column, const QString &sql)
{
    // A name that already has capitals is kept. For "itemno" and a statement "select ItemNo from
    // ...", the whole-word, case-insensitive match returns "ItemNo"; without a match the
    // lower-case name stays.
    if (column != column.toLower()) return column;
    const QRegularExpression word(QStringLiteral("(?<![A-Za-z0-9_])") + QRegularExpression::escape(column)
                                      + QStringLiteral("(?![A-Za-z0-9_])"),
                                  QRegularExpression::CaseInsensitiveOption);
    const auto m = word.match(sql);
    return m.hasMatch() ? m.captured(0) : column;
}

} // namespace

DataSet::DataSet(Database &db, QObject *parent) : QObject(parent), db_(db) {}

DataSet::~DataSet() = default;

// Only stores the statement and its positional values; nothing runs until open.
void DataSet::setSql(const QString &sql, const QVariantList &params)
{
    sql_ = sql;
    params_ = params;
}

// A blank condition drops its parameters, so no values are merged for a clause that isn't there.
void DataSet::setCondition(const QString &condition, const QVariantList &params)
{
    condition_ = condition.trimmed();
    conditionParams_ = condition_.isEmpty() ? QVariantList() : params;
}

// Names are keyed in lower case, so setParam("DeptId") fills a :deptid placeholder; setting a name
// again replaces its value.
void DataSet::setParam(const QString &name, const QVariant &value)
{
    namedParams_.insert(name.toLower(), value);
}

QVariant DataSet::param(const QString &name) const
{
    return namedParams_.value(name.toLower());
}

// A blank name clears the update table. Otherwise the name is resolved through the catalogue and
// stored as catalogueTable returns it; an unknown table throws Refusal and leaves the old setting.
void DataSet::setUpdateTable(const QString &table)
{
    if (table.trimmed().isEmpty()) {
        updateTable_.clear();
        return;
    }
    const QString name = catalogueTable(db_, table);
    if (name.isEmpty()) throw Refusal(QStringLiteral("数据表[%1]不存在").arg(table));
    updateTable_ = name;
}

// Type tables only lend types and scales to columns the update table doesn't describe. Calls
// append, and in buildFields the first table listing a column wins.
void DataSet::addTypeTable(const QString &table)
{
    const QString name = catalogueTable(db_, table);
    if (name.isEmpty()) throw Refusal(QStringLiteral("数据表[%1]不存在").arg(table));
    typeTables_ << name;
}

// ":name" placeholders (outside quotes, not "::" casts) become "?" with
// their values in order; a statement without names takes the "?" values.
QVariantList DataSet::boundParams(QString &sql) const
{
    QString out;
    QVariantList values;
    bool named = false;
    QChar quote;
    for (int i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        // Inside a quoted string or quoted name every character is copied up to the matching
        // quote, so the colon in 'a:b' never starts a parameter.
        if (!quote.isNull()) {
            out += c;
            if (c == quote) quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            out += c;
            continue;
        }
        // A cast such as x::int is copied whole and its second colon skipped, so it can't be read
        // as a name.
        if (c == u':' && i + 1 < sql.size() && sql[i + 1] == u':') {
            out += QStringLiteral("::");
            ++i;
            continue;
        }
        // The test on the preceding character keeps colons within words out. E.g. "where DeptId =
        // :dept and x::int > 0" becomes "where DeptId = ? and x::int > 0", with the value set for
        // dept.
        if (c == u':' && i + 1 < sql.size() && (sql[i + 1].isLetter() || sql[i + 1] == u'_')
            && (i == 0 || !isIdentifierChar(sql[i - 1]))) {
            int j = i + 1;
            while (j < sql.size() && isIdentifierChar(sql[j])) ++j;
            const QString name = sql.mid(i + 1, j - i - 1).toLower();
            // A placeholder without a value stops the open with a Refusal naming it as written.
            if (!namedParams_.contains(name))
                throw Refusal(QStringLiteral("查询参数[%1]没有设置").arg(sql.mid(i + 1, j - i - 1)));
            values << namedParams_.value(name);
            out += u'?';
            named = true;
            i = j - 1;
            continue;
        }
        out += c;
    }
    // Only without any named placeholder are the positional values from setSql used and the
    // statement left as it was; once a name appears, the positional list is ignored.
    if (!named) return params_;
    sql = out;
    return values;
}

void DataSet::buildFields(const QStringList &columns, const RowSet &rows)
{
    // Update-table columns decide type, scale, key and identity; type-table columns decide only
    // type and scale.
    QHash<QString, CatalogueColumn> updateColumns;
    QHash<QString, CatalogueColumn> typeColumns;
    if (!updateTable_.isEmpty())
        for (const CatalogueColumn &c : catalogueColumns(db_, updateTable_)) updateColumns.insert(c.name.toLower(), c);
    for (const QString &t : typeTables_)
        for (const CatalogueColumn &c : catalogueColumns(db_, t))
            if (!typeColumns.contains(c.name.toLower())) typeColumns.insert(c.name.toLower(), c);

    // Fields are rebuilt on each open, but a column seen before keeps its whole previous field, so
    // types from setFieldType and keys from setKeyFields survive a reopen or refresh.
    QVector<DataSetField> previous = fields_;
    QHash<QString, int> previousIndex = fieldIndex_;
    fields_.clear();
    fieldIndex_.clear();
    for (int i = 0; i < columns.size(); ++i) {
        const QString lower = columns[i].toLower();
        if (fieldIndex_.contains(lower)) continue; // a repeated column name keeps its first value
        DataSetField f;
        const auto old = previousIndex.constFind(lower);
        if (old != previousIndex.cend()) {
            f = previous[*old];
        } else {
            f.name = spelling(columns[i], sql_);
            const auto u = updateColumns.constFind(lower);
            const auto t = typeColumns.constFind(lower);
            if (u != updateColumns.cend()) {
                f.type = u->type;
                f.scale = u->scale;
                f.key = u->primaryKey;
                f.identity = u->identity;
            } else if (t != typeColumns.cend()) {
                f.type = t->type;
                f.scale = t->scale;
            } else {
                // SQLite hands back whole numbers of a numeric column as
                // integers, so one fraction anywhere makes the column decimal.
                f.type = FieldType::Text;
                // E.g. non-null samples 3, 4, 2.5 give Integer, stay Integer, then turn Decimal
                // and stop. A first sample that is Text, DateTime, Flag or Decimal settles the
                // type at the next non-null row. An all-null column stays Text.
                bool sampled = false;
                for (const Row &r : rows) {
                    if (r.value(i).isNull()) continue;
                    const FieldType t = guessType(r.value(i));
                    if (!sampled) f.type = t;
                    else if (f.type == FieldType::Integer && t == FieldType::Decimal) f.type = FieldType::Decimal;
                    if (sampled && f.type != FieldType::Integer) break;
                    sampled = true;
                }
            }
            // With an update table set, a column it lacks is marked calculated and writeUpdates
            // never writes it; with none, no field is calculated.
            f.calculated = !updateTable_.isEmpty() && u == updateColumns.cend();
        }
        // tableColumn is looked up on every build, carried-over fields included, so it always
        // follows the current update table.
        const auto u = updateColumns.constFind(lower);
        f.tableColumn = u != updateColumns.cend() ? u->name : QString();
        fieldIndex_.insert(lower, fields_.size());
        fields_ << f;
    }
}

void DataSet::open()
{
    // An unposted edit is discarded, not posted, before reopening.
    if (isEditing()) cancel();
    QString sql = sql_;
    const QVariantList params = boundParams(sql);
    const BoundSql statement = mergeCondition({sql, params}, condition_, conditionParams_);
    openRows(db_.select(statement.sql, statement.params));
}

void DataSet::openRows(const RowSet &result)
{
    if (isEditing()) cancel();
    emit aboutToReset();
    buildFields(result.columns, result);
    // Position of each field's column in the result.
    QVector<int> source(fields_.size(), -1);
    for (int c = 0; c < result.columns.size(); ++c) {
        const int f = fieldIndex_.value(result.columns[c].toLower(), -1);
        // When a name repeats, the field reads from its first column, as buildFields decided.
        if (f >= 0 && source[f] < 0) source[f] = c;
    }
    rows_.clear();
    rows_.reserve(result.size());
    for (const Row &r : result) {
        RowData row;
        // Each row takes the next id from the counter; ids, not positions, are what sortBy, moveTo
        // and cancelUpdates use to find a row again.
        row.id = nextId_++;
        row.values.resize(fields_.size());
        for (int f = 0; f < fields_.size(); ++f) row.values[f] = fields_[f].normalize(r.value(source[f]));
        // Originals equal the loaded values, so later edits are judged against them and update
        // keys taken from them.
        row.original = row.values;
        rows_ << row;
    }
    // The baseline is what cancelUpdates restores.
    baseline_ = rows_;
    deleted_.clear();
    pendingIdentities_.clear();
    // An empty result leaves no current row (-1).
    current_ = rows_.isEmpty() ? -1 : 0;
    state_ = State::Browse;
    emit reset();
    emit fieldsChanged();
    emit stateChanged();
    emit currentRowChanged(current_, -1);
    // afterOpen notices run before afterScroll ones, and both run after every signal.
    runNotices(afterOpen_);
    runNotices(afterScroll_);
}

// Closing an inactive set does nothing. Fields stay; only rows, pending changes and the edit
// backup go.
void DataSet::close()
{
    if (state_ == State::Inactive) return;
    emit aboutToReset();
    rows_.clear();
    baseline_.clear();
    deleted_.clear();
    pendingIdentities_.clear();
    backup_.clear();
    current_ = -1;
    state_ = State::Inactive;
    emit reset();
    emit stateChanged();
}

// Remembers the current key values and position, reopens, then looks for the same keyed row
// case-sensitively. Failing that, it keeps the same position clamped to the new last row: position
// 7 with 5 rows lands on row 4.
void DataSet::refresh()
{
    const QStringList keys = keyFields();
    QVariantList keyValues;
    for (const QString &k : keys) keyValues << value(k);
    const int position = current_;
    open();
    if (!keys.isEmpty() && current_ >= 0 && locate(keys, keyValues, Qt::CaseSensitive)) return;
    if (position >= 0 && !rows_.isEmpty()) moveTo(qMin(position, rows_.size() - 1));
}

DataSetField &DataSet::field(const QString &name)
{
    const int i = fieldIndex(name);
    if (i < 0) throw Refusal(QStringLiteral("找不到字段[%1]").arg(name));
    return fields_[i];
}

const DataSetField &DataSet::field(const QString &name) const
{
    return const_cast<DataSet *>(this)->field(name);
}

// Lookups ignore case; an unknown name gives -1.
int DataSet::fieldIndex(const QString &name) const
{
    return fieldIndex_.value(name.toLower(), -1);
}

QStringList DataSet::fieldNames() const
{
    QStringList names;
    for (const DataSetField &f : fields_) names << f.name;
    return names;
}

// Re-normalizes the field in current rows, the baseline, deleted rows and the edit backup, values
// and originals alike, so post and writeUpdates compare like with like. A negative scale keeps the
// old one; others are clamped to 0..6, so 8 becomes 6.
void DataSet::setFieldType(const QString &name, FieldType type, int scale)
{
    const int i = fieldIndex(name);
    if (i < 0) throw Refusal(QStringLiteral("找不到字段[%1]").arg(name));
    DataSetField &f = fields_[i];
    f.type = type;
    if (scale >= 0) f.scale = qBound(0, scale, 6);
    const auto convert = [&](QVector<RowData> &rows) {
        for (RowData &r : rows) {
            r.values[i] = f.normalize(r.values[i]);
            r.original[i] = f.normalize(r.original[i]);
        }
    };
    convert(rows_);
    convert(baseline_);
    convert(deleted_);
    if (i < backup_.size()) backup_[i] = f.normalize(backup_[i]);
    emit fieldsChanged();
}

QStringList DataSet::keyFields() const
{
    QStringList names;
    for (const DataSetField &f : fields_)
        if (f.key) names << f.name;
    return names;
}

// Every name is checked before any flag changes, so an unknown name throws Refusal and leaves the
// old keys. The list replaces the keys rather than adding to them.
void DataSet::setKeyFields(const QStringList &names)
{
    for (const QString &n : names)
        if (fieldIndex(n) < 0) throw Refusal(QStringLiteral("找不到字段[%1]").arg(n));
    for (DataSetField &f : fields_) f.key = false;
    for (const QString &n : names) fields_[fieldIndex(n)].key = true;
}

bool DataSet::permits(DataSetOperation operation)
{
    clearRefusal();
    if (state_ == State::Inactive) {
        lastRefusal_ = QStringLiteral("数据集没有打开");
        return false;
    }
    // Post is exempt from the read-only check, so an edit state already entered can still end
    // through post; a gate, when set, decides last.
    if (readOnly_ && operation != DataSetOperation::Post) {
        lastRefusal_ = QStringLiteral("数据是只读的,不能修改");
        return false;
    }
    return !gate_ || gate_->permits(operation);
}

// Guards run in order, and the first false stops the rest. A Refusal from a guard is recorded and
// reads as false; other exceptions pass through.
bool DataSet::runGuards(const QList<Guard> &guards)
{
    try {
        for (const Guard &g : guards)
            if (!g(*this)) return false;
    } catch (const Refusal &r) {
        noteRefusal(r);
        return false;
    }
    return true;
}

void DataSet::runNotices(const QList<Notice> &notices)
{
    // Notices run in order, and their exceptions are not caught here.
    for (const Notice &n : notices) n(*this);
}

void DataSet::runAfterPost()
{
    runNotices(afterPost_);
}

void DataSet::setState(State state)
{
    if (state_ == state) return;
    state_ = state;
    emit stateChanged();
}

void DataSet::setCurrent(int row)
{
    // Emits only on a real change, along with the previous row.
    if (row == current_) return;
    const int previous = current_;
    current_ = row;
    emit currentRowChanged(current_, previous);
}

// Out-of-range rows and an inactive set give false. The current row gives true without posting.
// Leaving a row under edit or insert posts it first; a refused post keeps the cursor and gives
// false.
bool DataSet::moveTo(int row)
{
    clearRefusal();
    if (state_ == State::Inactive || row < 0 || row >= rows_.size()) return false;
    if (row == current_) return true;
    if (isEditing()) {
        const qint64 target = rows_[row].id;
        if (!post()) return false;
        // Posting never moves rows, but keep to the same row should it ever.
        for (int i = 0; i < rows_.size(); ++i)
            if (rows_[i].id == target) { row = i; break; }
    }
    setCurrent(row);
    runNotices(afterScroll_);
    return true;
}

// Wanted values are normalized to each field's type. Text compares with the given case rule only
// when both sides are non-null; otherwise sameValue decides, so a null wanted value finds a null
// cell. The first match is moved to, which can post an edit and still fail.
bool DataSet::locate(const QStringList &fields, const QVariantList &values, Qt::CaseSensitivity textCase)
{
    if (fields.size() != values.size() || fields.isEmpty()) return false;
    QVector<int> indexes;
    QVariantList wanted;
    for (int i = 0; i < fields.size(); ++i) {
        const int f = fieldIndex(fields[i]);
        if (f < 0) return false;
        indexes << f;
        wanted << fields_[f].normalize(values[i]);
    }
    for (int r = 0; r < rows_.size(); ++r) {
        bool match = true;
        for (int i = 0; i < indexes.size() && match; ++i) {
            const QVariant &v = rows_[r].values[indexes[i]];
            if (fields_[indexes[i]].type == FieldType::Text && !v.isNull() && !wanted[i].isNull())
                match = v.toString().compare(wanted[i].toString(), textCase) == 0;
            else
                match = sameValue(v, wanted[i]);
        }
        if (match) return moveTo(r);
    }
    return false;
}

QVariant DataSet::value(const QString &field) const
{
    const int f = fieldIndex(field);
    if (f < 0) throw Refusal(QStringLiteral("找不到字段[%1]").arg(field));
    return valueAt(current_, f);
}

QVariant DataSet::valueAt(int row, int fieldIndex) const
{
    // An out-of-range row or field gives an invalid QVariant rather than throwing.
    if (row < 0 || row >= rows_.size() || fieldIndex < 0 || fieldIndex >= fields_.size()) return {};
    return rows_[row].values[fieldIndex];
}

QVariant DataSet::oldValue(const QString &field) const
{
    const int f = fieldIndex(field);
    if (f < 0) throw Refusal(QStringLiteral("找不到字段[%1]").arg(field));
    if (current_ < 0) return {};
    // The original is the value as loaded or last saved, not the value from before the current
    // edit, which is backup_.
    return rows_[current_].original.value(f);
}

QString DataSet::text(const QString &field) const
{
    const QVariant v = value(field);
    // Decimals use their own text form instead of QVariant's conversion.
    if (v.userType() == qMetaTypeId<Decimal>()) return v.value<Decimal>().toString();
    return v.toString();
}

Decimal DataSet::decimal(const QString &field) const
{
    return Decimal::fromVariant(value(field));
}

qlonglong DataSet::integer(const QString &field) const
{
    const QVariant v = value(field);
    if (v.userType() == qMetaTypeId<Decimal>()) return qlonglong(v.value<Decimal>().rounded(0).toDouble());
    return v.toLongLong();
}

bool DataSet::flag(const QString &field) const
{
    const QVariant v = value(field);
    // A Decimal is true when it is non-zero.
    if (v.userType() == qMetaTypeId<Decimal>()) return !v.value<Decimal>().isZero();
    return v.toBool();
}

QDateTime DataSet::dateTime(const QString &field) const
{
    return variantToDateTime(value(field));
}

bool DataSet::isNull(const QString &field) const
{
    const QVariant v = value(field);
    return !v.isValid() || v.isNull();
}

QString DataSet::displayText(int row, int fieldIndex) const
{
    if (fieldIndex < 0 || fieldIndex >= fields_.size()) return {};
    // The field formats the text; a row out of range is formatted as an invalid value.
    return fields_[fieldIndex].displayText(valueAt(row, fieldIndex));
}

// An unknown field throws Refusal; other failures return false with lastRefusal_ set. A Browse row
// enters Edit first, running its guards. Notify::No skips the field's handlers.
bool DataSet::setValue(const QString &fieldName, const QVariant &value, Notify notify)
{
    const int f = fieldIndex(fieldName);
    if (f < 0) throw Refusal(QStringLiteral("找不到字段[%1]").arg(fieldName));
    clearRefusal();
    if (state_ == State::Inactive || current_ < 0) {
        lastRefusal_ = QStringLiteral("没有当前记录");
        return false;
    }
    bool ok = true;
    const QVariant normalized = fields_[f].normalize(value, &ok);
    if (!ok) {
        lastRefusal_ = QStringLiteral("[%1]的值[%2]无效").arg(fields_[f].label(), value.toString());
        return false;
    }
    if (state_ == State::Browse && !edit()) return false;
    const int row = current_;
    const QVariant previous = rows_[row].values[f];
    // The value is stored and signalled before the handlers run, so the handlers read the new
    // value.
    rows_[row].values[f] = normalized;
    emit valueChanged(row, f);
    if (notify == Notify::No) return true;
    const auto handlers = fieldHandlers_.value(fields_[f].name.toLower());
    // A handler's Refusal restores the previous value and fails, but the row stays in Edit.
    try {
        for (const FieldHandler &h : handlers) h(*this, fields_[f].name);
    } catch (const Refusal &r) {
        // The row is restored only if the index still lies inside the row list.
        if (row < rows_.size()) {
            rows_[row].values[f] = previous;
            emit valueChanged(row, f);
        }
        noteRefusal(r);
        return false;
    }
    return true;
}

void DataSet::onFieldChange(const QString &field, FieldHandler handler)
{
    // Handlers collect under the lower-cased name and run in the order added.
    fieldHandlers_[field.toLower()] << std::move(handler);
}

bool DataSet::beginNewRow(int position)
{
    // An edit in progress is posted first, and a refused post stops the insert.
    if (isEditing() && !post()) return false;
    if (!permits(DataSetOperation::Insert) || !runGuards(beforeInsert_)) return false;
    RowData row;
    row.id = nextId_++;
    row.values.resize(fields_.size());
    row.original.resize(fields_.size());
    row.status = RowStatus::Inserted;
    // E.g. insert with no current row uses 0, and append uses the row count.
    position = qBound(0, position, rows_.size());
    emit aboutToInsertRow(position);
    rows_.insert(position, row);
    emit rowInserted(position);
    const int previous = current_;
    current_ = position;
    state_ = State::Insert;
    // When the new row takes the old current index, the previous row is reported as -1, since that
    // index now names the new row.
    emit currentRowChanged(current_, previous == position ? -1 : previous);
    emit stateChanged();
    // An onNewRecord notice that throws Refusal removes the new row through cancel. The reason and
    // shown flag are set after cancel, so they are the notice's.
    try {
        runNotices(onNewRecord_);
    } catch (const Refusal &r) {
        const bool shown = dynamic_cast<const ShownRefusal *>(&r) != nullptr;
        const QString reason = r.message();
        cancel();
        lastRefusal_ = reason;
        lastRefusalShown_ = shown;
        return false;
    }
    runNotices(afterInsert_);
    return true;
}

bool DataSet::append()
{
    return beginNewRow(rows_.size());
}

bool DataSet::insert()
{
    return beginNewRow(current_ < 0 ? 0 : current_);
}

bool DataSet::edit()
{
    // Already editing or inserting returns true without running the guards.
    if (state_ == State::Edit || state_ == State::Insert) return true;
    if (!permits(DataSetOperation::Edit)) return false;
    if (current_ < 0) {
        lastRefusal_ = QStringLiteral("没有记录可编辑");
        return false;
    }
    if (!runGuards(beforeEdit_)) return false;
    // The snapshot lets cancel restore the row.
    backup_ = rows_[current_].values;
    setState(State::Edit);
    runNotices(afterEdit_);
    return true;
}

bool DataSet::post()
{
    // Outside an edit, post only clears the refusal and reports whether the set is open.
    if (!isEditing()) {
        clearRefusal();
        return state_ != State::Inactive;
    }
    if (!permits(DataSetOperation::Post) || !runGuards(beforePost_)) return false;
    RowData &row = rows_[current_];
    // An Edit row becomes Modified only when some value differs from its original, so changing a
    // value and changing it back leaves it Unchanged. An Inserted row stays Inserted. Nothing
    // reaches the database here.
    if (state_ == State::Edit && row.status == RowStatus::Unchanged) {
        for (int f = 0; f < fields_.size(); ++f)
            if (!sameValue(row.values[f], row.original[f])) { row.status = RowStatus::Modified; break; }
    }
    backup_.clear();
    setState(State::Browse);
    runNotices(afterPost_);
    return true;
}

void DataSet::cancel()
{
    if (!isEditing()) return;
    // Cancelling an insert removes the new row; the state is already Browse when removeRowAt
    // signals.
    if (state_ == State::Insert) {
        const int row = current_;
        state_ = State::Browse;
        removeRowAt(row);
        emit stateChanged();
    } else {
        RowData &row = rows_[current_];
        const QVector<QVariant> edited = row.values;
        row.values = backup_;
        backup_.clear();
        // Only fields whose value actually changed back are signalled.
        for (int f = 0; f < fields_.size(); ++f)
            if (!sameValue(edited[f], row.values[f])) emit valueChanged(current_, f);
        setState(State::Browse);
    }
    runNotices(afterCancel_);
}

void DataSet::removeRowAt(int row)
{
    emit aboutToRemoveRow(row);
    rows_.remove(row);
    emit rowRemoved(row);
    const int previous = current_;
    // The cursor keeps its index, or moves to the new last row. Removing row 4 of 5 leaves it at
    // 3; it becomes -1 when no rows remain.
    current_ = rows_.isEmpty() ? -1 : qMin(row, rows_.size() - 1);
    emit currentRowChanged(current_, previous == row ? -1 : previous);
}

bool DataSet::deleteRow()
{
    // Deleting the row being inserted just cancels it.
    if (state_ == State::Insert) {
        cancel();
        return true;
    }
    if (!permits(DataSetOperation::Delete)) return false;
    if (current_ < 0) {
        lastRefusal_ = QStringLiteral("没有记录可删除");
        return false;
    }
    if (!runGuards(beforeDelete_)) return false;
    // An edit is cancelled first, so the kept copy carries the unedited values.
    if (state_ == State::Edit) cancel();
    const RowData row = rows_[current_];
    // A row from the database is kept, with its originals for the key, so writeUpdates can delete
    // it; an Inserted row never saved simply disappears.
    if (row.status != RowStatus::Inserted) deleted_ << row;
    removeRowAt(current_);
    runNotices(afterDelete_);
    runNotices(afterScroll_);
    return true;
}

bool DataSet::hasPendingUpdates() const
{
    if (!deleted_.isEmpty() || state_ == State::Insert) return true;
    for (const RowData &r : rows_) {
        if (r.status != RowStatus::Unchanged) return true;
    }
    // An open edit counts only when a value differs from its original, since post hasn't marked
    // the row yet.
    if (state_ == State::Edit)
        for (int f = 0; f < fields_.size(); ++f)
            if (!sameValue(rows_[current_].values[f], rows_[current_].original[f])) return true;
    return false;
}

QVariantList DataSet::keyValues(const RowData &row, const QVector<int> &keys) const
{
    QVariantList values;
    // Keys come from originals, so a row whose key was edited is still found by its stored key.
    for (int k : keys) values << row.original[k];
    return values;
}

std::optional<int> DataSet::rowOfKey(const QVariantList &values, const QVector<int> &keys) const
{
    for (int r = 0; r < rows_.size(); ++r) {
        bool match = true;
        // Compares current values, and the first matching row wins.
        for (int i = 0; i < keys.size() && match; ++i) match = sameValue(rows_[r].values[keys[i]], values[i]);
        if (match) return r;
    }
    return std::nullopt;
}

void DataSet::writeUpdates(const QString &tableName)
{
    using Stage = DataSetApplyError::Stage;
    // A blank argument falls back to the update table set on the data set.
    const QString requested = tableName.trimmed().isEmpty() ? updateTable_ : tableName.trimmed();
    if (requested.isEmpty()) throw DataSetApplyError(Stage::Prepare, 0, QStringLiteral("没有指定保存数据的表"));
    const QString table = catalogueTable(db_, requested);
    if (table.isEmpty())
        throw DataSetApplyError(Stage::Prepare, 0, QStringLiteral("数据表[%1]不存在").arg(requested));
    // An open edit is posted first; a refused post stops the save with the current record number
    // and the refusal text.
    if (isEditing() && !post()) {
        throw DataSetApplyError(Stage::Write, recNo(),
                                lastRefusal_.isEmpty() ? QStringLiteral("当前记录未能提交") : lastRefusal_);
    }

    // Column names come from the catalogue only.
    QHash<QString, CatalogueColumn> catalogue;
    for (const CatalogueColumn &c : catalogueColumns(db_, table)) catalogue.insert(c.name.toLower(), c);
    QVector<int> writable;
    QVector<int> keys;
    int identity = -1;
    // Fields match table columns by lower-cased name; calculated fields and names missing from the
    // table are skipped. Identity columns never join the writable list, and the first one is
    // remembered for inserts. Key fields can also be writable.
    for (int f = 0; f < fields_.size(); ++f) {
        const DataSetField &field = fields_[f];
        const auto c = catalogue.constFind(field.name.toLower());
        if (c == catalogue.cend() || field.calculated) continue;
        if (field.key) keys << f;
        if (field.identity || c->identity) {
            if (identity < 0) identity = f;
            continue;
        }
        writable << f;
    }
    const auto column = [&](int f) { return catalogue.value(fields_[f].name.toLower()).name; };

    // Keys are needed only for deletes and updates, so saving inserted rows alone works without
    // them.
    bool needsKey = !deleted_.isEmpty();
    for (const RowData &r : rows_) needsKey = needsKey || r.status == RowStatus::Modified;
    if (needsKey && keys.isEmpty()) throw DataSetApplyError(Stage::Prepare, 0, QStringLiteral("没有设置主键标志"));

    QString where;
    // E.g. keys BillNo and ItemNo give " where BillNo = ? and ItemNo = ?", using the catalogue's
    // spelling.
    for (int k : keys) where += (where.isEmpty() ? QStringLiteral(" where ") : QStringLiteral(" and ")) + column(k) + QStringLiteral(" = ?");

    QHash<qint64, QVariant> identities;
    // Every statement runs inside this transaction. On an exception it is never committed, and the
    // rows keep their pending state, so the save can run again.
    Transaction tx(db_);
    // Deletes run before updates and inserts, so an insert in the same save can take a key that a
    // deleted row held.
    for (const RowData &r : std::as_const(deleted_)) {
        try {
            db_.exec(QStringLiteral("delete from ") + table + where, keyValues(r, keys));
        } catch (const DbError &e) {
            throw DataSetApplyError(Stage::Delete, 0, e.message());
        }
    }
    for (int i = 0; i < rows_.size(); ++i) {
        const RowData &r = rows_[i];
        try {
            // Only changed writable columns are set. E.g. Qty changed from 2 to 3 gives "update T
            // set Qty = ? where Key = ?" with 3 and the original key. A Modified row with no
            // changed writable column sends nothing.
            if (r.status == RowStatus::Modified) {
                QStringList sets;
                QVariantList params;
                for (int f : writable) {
                    if (sameValue(r.values[f], r.original[f])) continue;
                    sets << column(f) + QStringLiteral(" = ?");
                    params << r.values[f]; // a cleared value is written as NULL
                }
                if (sets.isEmpty()) continue;
                params << keyValues(r, keys);
                const int touched = db_.exec(QStringLiteral("update ") + table + QStringLiteral(" set ")
                                                 + sets.join(QStringLiteral(", ")) + where, params);
                // Any count other than one row is reported as a change by another user, with the
                // row's 1-based position.
                if (touched != 1)
                    throw DataSetApplyError(Stage::Write, i + 1,
                                            QStringLiteral("记录已被其他用户修改或删除,不能保存"));
            } else if (r.status == RowStatus::Inserted) {
                QStringList names;
                QVariantList params;
                for (int f : writable) {
                    // Empty values of a new row leave the column's default.
                    if (r.values[f].isNull()) continue;
                    names << column(f);
                    params << r.values[f];
                }
                // An empty identity is left to the database: db_.insert returns the new value,
                // which is kept by row id until commitUpdates writes it into the row. A given
                // identity value is inserted like any other column.
                if (identity >= 0 && r.values[identity].isNull()) {
                    const QString sql = names.isEmpty()
                        ? QStringLiteral("insert into %1 default values").arg(table)
                        : QStringLiteral("insert into %1 (%2) values (%3)")
                              .arg(table, names.join(QStringLiteral(", ")),
                                   QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
                    identities.insert(r.id, db_.insert(sql, params, column(identity)));
                } else {
                    if (identity >= 0) {
                        names << column(identity);
                        params << r.values[identity];
                    }
                    // An empty new row still goes in, so the database's own rules judge it.
                    db_.exec(names.isEmpty()
                                 ? QStringLiteral("insert into %1 default values").arg(table)
                                 : QStringLiteral("insert into %1 (%2) values (%3)")
                                       .arg(table, names.join(QStringLiteral(", ")),
                                            QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", "))),
                             params);
                }
            }
        } catch (const DbError &e) {
            // Write errors carry the 1-based row position; delete errors carry 0.
            throw DataSetApplyError(Stage::Write, i + 1, e.message());
        }
    }
    tx.commit();
    // Set only after the commit succeeds, so a failed save leaves the earlier map in place.
    pendingIdentities_ = identities;
}

// The second stage runs after the transaction has committed and touches no database. It fills
// generated identities into their rows, makes every row's values its originals and marks it
// Unchanged. It then forgets deleted rows and takes the rows as the new baseline.
void DataSet::commitUpdates()
{
    int identity = -1;
    for (int f = 0; f < fields_.size() && identity < 0; ++f)
        if (fields_[f].identity) identity = f;
    for (int i = 0; i < rows_.size(); ++i) {
        RowData &r = rows_[i];
        const auto id = pendingIdentities_.constFind(r.id);
        if (identity >= 0 && id != pendingIdentities_.cend()) {
            r.values[identity] = fields_[identity].normalize(*id);
            emit valueChanged(i, identity);
        }
        r.original = r.values;
        r.status = RowStatus::Unchanged;
    }
    pendingIdentities_.clear();
    deleted_.clear();
    baseline_ = rows_;
}

// Writes and marks in one step for a data set saved on its own.
void DataSet::applyUpdates(const QString &table)
{
    writeUpdates(table);
    commitUpdates();
}

// Drops every unsaved change, an open edit or insert included, by restoring the baseline. The
// cursor returns to the same row id if it still exists; otherwise it takes the same position,
// clamped. Position 6 with a 4-row baseline gives row 3.
void DataSet::cancelUpdates()
{
    if (state_ == State::Inactive) return;
    const qint64 currentId = current_ >= 0 ? rows_[current_].id : -1;
    const int position = current_;
    emit aboutToReset();
    rows_ = baseline_;
    deleted_.clear();
    pendingIdentities_.clear();
    backup_.clear();
    state_ = State::Browse;
    int row = rows_.isEmpty() ? -1 : qMin(qMax(position, 0), rows_.size() - 1);
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_[i].id == currentId) { row = i; break; }
    current_ = row;
    emit reset();
    emit stateChanged();
    emit currentRowChanged(current_, -1);
    runNotices(afterCancel_);
}

// Sorts rows in memory only; an edit is posted first, and a refused post leaves the order
// unchanged.
void DataSet::sortBy(int fieldIndex, Qt::SortOrder order)
{
    if (fieldIndex < 0 || fieldIndex >= fields_.size() || state_ == State::Inactive) return;
    if (isEditing() && !post()) return;
    const qint64 currentId = current_ >= 0 ? rows_[current_].id : -1;
    const FieldType type = fields_[fieldIndex].type;
    emit aboutToReset();
    // The stable sort keeps equal values in their current order. Nulls come first when ascending
    // and last when descending. The cursor follows its row id afterwards.
    std::stable_sort(rows_.begin(), rows_.end(), [&](const RowData &a, const RowData &b) {
        const int c = compareValues(a.values[fieldIndex], b.values[fieldIndex], type);
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_[i].id == currentId) { current_ = i; break; }
    emit reset();
    emit currentRowChanged(current_, -1);
}

// Adds every row's value as a Decimal, unsaved rows included; an unknown field gives a default
// Decimal.
Decimal DataSet::sum(const QString &field) const
{
    const int f = fieldIndex(field);
    Decimal total;
    if (f < 0) return total;
    for (const RowData &r : rows_) total += Decimal::fromVariant(r.values[f]);
    return total;
}

// Counts non-null cells; an unknown field gives 0.
int DataSet::count(const QString &field) const
{
    const int f = fieldIndex(field);
    if (f < 0) return 0;
    int n = 0;
    for (const RowData &r : rows_)
        if (!r.values[f].isNull()) ++n;
    return n;
}

qlonglong DataSet::maxInteger(const QString &field) const
{
    const int f = fieldIndex(field);
    if (f < 0) throw Refusal(QStringLiteral("找不到字段[%1]").arg(field));
    if (fields_[f].type != FieldType::Integer && fields_[f].type != FieldType::Decimal)
        throw Refusal(QStringLiteral("指定的字段不是数值型字段：") + fields_[f].name);
    // With no non-null value the result is 0. The first value seeds the maximum, so -5 and -2 give
    // -2 rather than 0.
    qlonglong best = 0;
    bool any = false;
    for (const RowData &r : rows_) {
        if (r.values[f].isNull()) continue;
        const qlonglong v = fields_[f].type == FieldType::Integer
            ? r.values[f].toLongLong()
            : qlonglong(r.values[f].value<Decimal>().truncated(0).toDouble());
        best = any ? qMax(best, v) : v;
        any = true;
    }
    return best;
}

// Writes the data set's changes and remembers the set; its rows are marked saved only in commit.
void SaveTransaction::write(DataSet &dataSet, const QString &table)
{
    dataSet.writeUpdates(table);
    written_ << &dataSet;
}

// Commits first, and only then marks each written set saved, in write order. If the commit throws,
// no set is marked, and all keep their pending changes.
void SaveTransaction::commit()
{
    tx_.commit();
    for (DataSet *d : std::as_const(written_)) d->commitUpdates();
    written_.clear();
}

} // namespace storeroom
