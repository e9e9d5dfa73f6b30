#pragma once

#include "DataSetField.h"
#include "DataSetGate.h"
#include "Database.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <optional>

namespace storeroom {

// Writing cached changes failed; nothing was written (the transaction rolled
// back) and the cache is intact. row() is the 1-based row that failed, 0 for
// a deletion or a failure before any row.
class DataSetApplyError : public StoreroomError {
public:
    enum class Stage { Prepare, Delete, Write };
    DataSetApplyError(Stage stage, int row, const QString &reason)
        : StoreroomError(reason), stage_(stage), row_(row) {}
    Stage stage() const { return stage_; }
    int row() const { return row_; }

private:
    Stage stage_;
    int row_;
};

// The data set of our forms: rows of one SELECT held in memory, typed fields
// with captions and flags, browse / edit / insert states with events that can
// refuse, an edit-mode gate, and cached changes written by bound INSERT,
// UPDATE and DELETE statements on request.
//
// A refusal whose message the refusing code has already shown to the user;
// grids and binders then do not show it a second time.
class ShownRefusal : public Refusal {
public:
    using Refusal::Refusal;
};

// Shows the error box with the text, then refuses with it (ShownRefusal).
[[noreturn]] void refuseShown(const QString &message);

// Refusals are silent: the operation returns false and lastRefusal() holds
// the reason when there is one (a guard that throws Refusal gives its text).
class DataSet : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };
    enum class Notify { Yes, No };
    using Guard = std::function<bool(DataSet &)>;
    using Notice = std::function<void(DataSet &)>;
    using FieldHandler = std::function<void(DataSet &, const QString &field)>;

    explicit DataSet(Database &db, QObject *parent = nullptr);
    ~DataSet() override;

    Database &database() const { return db_; }

    // The statement: "?" placeholders take setParams() in order; ":name"
    // placeholders take setParam(name) (letter case ignored).
    void setSql(const QString &sql, const QVariantList &params = {});
    const QString &sql() const { return sql_; }
    void setParams(const QVariantList &params) { params_ = params; }
    void setParam(const QString &name, const QVariant &value);
    QVariant param(const QString &name) const;
    // An extra condition (from the query dialog) with its own "?" values,
    // joined to the statement's own WHERE by "and" at the next open();
    // empty: none.
    void setCondition(const QString &condition, const QVariantList &params = {});
    const QString &condition() const { return condition_; }
    // The table rows are saved into: its catalogue gives field types, scales,
    // the primary key, identity columns, and marks every other column of the
    // result as looked up (never written). Checked against the catalogue.
    void setUpdateTable(const QString &table);
    const QString &updateTable() const { return updateTable_; }
    // Further tables whose catalogue types the joined columns of the same name.
    void addTypeTable(const QString &table);
    // A read-only data set refuses edit, insert and delete.
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
    bool isReadOnly() const { return readOnly_; }

    // Runs the statement; throws DbError. Field definitions of columns that
    // were already known (captions, flags, handlers) are kept.
    void open();
    // Shows rows computed elsewhere (the stock engine's results) as the result.
    void openRows(const RowSet &rows);
    void close();
    bool isOpen() const { return state_ != State::Inactive; }
    // Reopens and returns to the current row by its key (else its position).
    void refresh();

    // Fields, found by name without regard to letter case.
    int fieldCount() const { return fields_.size(); }
    const DataSetField &field(int index) const { return fields_[index]; }
    DataSetField &field(int index) { return fields_[index]; }
    // Throws Refusal for an unknown field.
    DataSetField &field(const QString &name);
    const DataSetField &field(const QString &name) const;
    int fieldIndex(const QString &name) const;
    bool hasField(const QString &name) const { return fieldIndex(name) >= 0; }
    QStringList fieldNames() const;
    // Declares a field's type before or after opening (values are converted).
    void setFieldType(const QString &name, FieldType type, int scale = -1);
    QStringList keyFields() const;
    void setKeyFields(const QStringList &names);
    // Tell grids and binders that captions or flags changed.
    void notifyFieldsChanged() { emit fieldsChanged(); }

    // Rows and navigation. Moving while editing posts the row first; a
    // refused post keeps the position.
    int rowCount() const { return rows_.size(); }
    bool isEmpty() const { return rows_.isEmpty(); }
    int currentRow() const { return current_; }
    // 1-based number of the current row, 0 when there is none.
    int recNo() const { return current_ + 1; }
    bool atFirst() const { return current_ <= 0; }
    bool atLast() const { return current_ >= rows_.size() - 1; }
    bool first() { return moveTo(0); }
    bool last() { return moveTo(rows_.size() - 1); }
    bool next() { return !atLast() && moveTo(current_ + 1); }
    bool prior() { return !atFirst() && moveTo(current_ - 1); }
    bool moveTo(int row);
    // Moves to the first row whose fields equal the values; text compares
    // without regard to case unless asked.
    bool locate(const QStringList &fields, const QVariantList &values,
                Qt::CaseSensitivity textCase = Qt::CaseInsensitive);
    bool locate(const QString &field, const QVariant &value) { return locate(QStringList{field}, {value}); }

    // Values of the current row (null without a row).
    QVariant value(const QString &field) const;
    QVariant valueAt(int row, int fieldIndex) const;
    // The value as last read from or saved to the database.
    QVariant oldValue(const QString &field) const;
    QString text(const QString &field) const;
    Decimal decimal(const QString &field) const;
    qlonglong integer(const QString &field) const;
    bool flag(const QString &field) const;
    QDateTime dateTime(const QString &field) const;
    bool isNull(const QString &field) const;
    // Text as grids show it.
    QString displayText(int row, int fieldIndex) const;

    // Sets a value of the current row; in browse state the row is first put
    // into edit state (through the gate and guards). With Notify::Yes the
    // field's change handlers run; a handler that throws Refusal undoes the
    // change. Returns false when refused or the value does not fit the type.
    bool setValue(const QString &field, const QVariant &value, Notify notify = Notify::Yes);
    bool clearValue(const QString &field) { return setValue(field, QVariant()); }

    // States.
    State state() const { return state_; }
    bool isEditing() const { return state_ == State::Edit || state_ == State::Insert; }
    bool append();   // a new row at the end
    bool insert();   // a new row before the current one
    bool edit();
    bool post();
    void cancel();
    bool deleteRow();
    QString lastRefusal() const { return lastRefusal_; }
    // The last refusal was a ShownRefusal: its message is already on screen.
    bool lastRefusalShown() const { return lastRefusalShown_; }

    // Events. Guards run in the order added; false or a Refusal refuses.
    void addBeforeInsert(Guard guard) { beforeInsert_ << std::move(guard); }
    void addBeforeEdit(Guard guard) { beforeEdit_ << std::move(guard); }
    void addBeforePost(Guard guard) { beforePost_ << std::move(guard); }
    void addBeforeDelete(Guard guard) { beforeDelete_ << std::move(guard); }
    // Fills defaults of a new row; a Refusal thrown here cancels the new row.
    void addOnNewRecord(Notice notice) { onNewRecord_ << std::move(notice); }
    void addAfterInsert(Notice notice) { afterInsert_ << std::move(notice); }
    void addAfterEdit(Notice notice) { afterEdit_ << std::move(notice); }
    void addAfterPost(Notice notice) { afterPost_ << std::move(notice); }
    void addAfterCancel(Notice notice) { afterCancel_ << std::move(notice); }
    void addAfterDelete(Notice notice) { afterDelete_ << std::move(notice); }
    void addAfterScroll(Notice notice) { afterScroll_ << std::move(notice); }
    void addAfterOpen(Notice notice) { afterOpen_ << std::move(notice); }
    void onFieldChange(const QString &field, FieldHandler handler);
    // Runs the after-post notices once more (the edit dialog's save-and-insert does).
    void runAfterPost();

    // The form's edit-mode gate; without one every operation is allowed.
    void setGate(const EditModeGate &gate) { gate_ = gate; }
    void clearGate() { gate_.reset(); }
    const EditModeGate *gate() const { return gate_ ? &*gate_ : nullptr; }

    // Cached changes.
    bool hasPendingUpdates() const;
    // Writes the cached deletions, then changed and new rows in row order,
    // inside a transaction nested in the caller's; keyed by the key fields'
    // old values. An editing row is posted first. Throws DataSetApplyError;
    // the cache stays as it is either way.
    void writeUpdates(const QString &table = {});
    // Forgets the cache after the written changes were committed.
    void commitUpdates();
    // writeUpdates + commitUpdates. Inside a caller's transaction that may
    // still roll back, use writeUpdates and commitUpdates after the commit
    // (SaveTransaction does this).
    void applyUpdates(const QString &table = {});
    // Drops every cached change and returns to the rows as last read or saved.
    void cancelUpdates();

    // Orders the rows by one field (nulls first); the current row stays current.
    void sortBy(int fieldIndex, Qt::SortOrder order);
    void sortBy(const QString &field, Qt::SortOrder order) { sortBy(fieldIndex(field), order); }

    // Footer figures over all rows.
    Decimal sum(const QString &field) const;
    int count(const QString &field) const;
    // Largest integer value of a field over all rows, 0 when there is none
    // (the next line number is this + 1).
    qlonglong maxInteger(const QString &field) const;

signals:
    void stateChanged();
    void currentRowChanged(int current, int previous);
    void valueChanged(int row, int fieldIndex);
    void aboutToReset();
    void reset();
    void aboutToInsertRow(int row);
    void rowInserted(int row);
    void aboutToRemoveRow(int row);
    void rowRemoved(int row);
    void fieldsChanged();

private:
    enum class RowStatus { Unchanged, Modified, Inserted };
    struct RowData {
        qint64 id = 0;
        QVector<QVariant> values;
        QVector<QVariant> original;
        RowStatus status = RowStatus::Unchanged;
    };

    bool permits(DataSetOperation operation);
    bool runGuards(const QList<Guard> &guards);
    void runNotices(const QList<Notice> &notices);
    bool beginNewRow(int position);
    void setState(State state);
    void setCurrent(int row);
    void removeRowAt(int row);
    void buildFields(const QStringList &columns, const RowSet &rows);
    QVariantList boundParams(QString &sql) const;
    QVariantList keyValues(const RowData &row, const QVector<int> &keys) const;
    std::optional<int> rowOfKey(const QVariantList &keyValues, const QVector<int> &keys) const;

    Database &db_;
    QString sql_;
    QVariantList params_;
    QHash<QString, QVariant> namedParams_;
    QString condition_;
    QVariantList conditionParams_;
    QString updateTable_;
    QStringList typeTables_;
    bool readOnly_ = false;

    QVector<DataSetField> fields_;
    QHash<QString, int> fieldIndex_;
    QVector<RowData> rows_;
    QVector<RowData> baseline_;
    QVector<RowData> deleted_;
    QHash<qint64, QVariant> pendingIdentities_;
    qint64 nextId_ = 1;
    int current_ = -1;
    State state_ = State::Inactive;
    QVector<QVariant> backup_;
    QString lastRefusal_;
    bool lastRefusalShown_ = false;
    void clearRefusal()
    {
        lastRefusal_.clear();
        lastRefusalShown_ = false;
    }
    void noteRefusal(const Refusal &r)
    {
        lastRefusal_ = r.message();
        lastRefusalShown_ = dynamic_cast<const ShownRefusal *>(&r) != nullptr;
    }
    std::optional<EditModeGate> gate_;

    QList<Guard> beforeInsert_, beforeEdit_, beforePost_, beforeDelete_;
    QList<Notice> onNewRecord_, afterInsert_, afterEdit_, afterPost_, afterCancel_, afterDelete_, afterScroll_,
        afterOpen_;
    QHash<QString, QList<FieldHandler>> fieldHandlers_;
};

// Writes several data sets in one transaction and forgets their caches only
// after the commit, so a failure anywhere leaves every cache for a retry.
class SaveTransaction {
public:
    explicit SaveTransaction(Database &db) : tx_(db) {}
    // Writes one data set; throws DataSetApplyError.
    void write(DataSet &dataSet, const QString &table = {});
    void commit();

private:
    Transaction tx_;
    QList<DataSet *> written_;
};

} // namespace storeroom
