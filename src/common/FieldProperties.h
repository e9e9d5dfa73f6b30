#pragma once

#include "Database.h"

#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <QVector>
#include <optional>

namespace storeroom {

// Caption and required flag of one column, from TablesProperty.
struct FieldProperty {
    QString tableName;
    QString fieldName;
    QString caption;       // cName
    bool required = false; // bNull
    QString requiredMessage;
};

// Field properties per table, read from TablesProperty and kept in memory.
// A table's entry is read again after invalidate() (the property screen
// calls it after saving) or once it is older than maxAgeSeconds, so edits
// made on another workstation show up without deleting cache files.
class FieldProperties {
public:
    explicit FieldProperties(Database &db) : db_(db) {}

    // The table's rows in stored order (letter case of the name ignored).
    QVector<FieldProperty> forTable(const QString &table);
    // The row for one field, compared without regard to case; the last of
    // several matching rows wins.
    std::optional<FieldProperty> find(const QString &table, const QString &field);
    // Caption of a field, or the field name when it has none.
    QString caption(const QString &table, const QString &field);

    void invalidate(const QString &table = {});
    void setMaxAgeSeconds(int seconds) { maxAgeSeconds_ = seconds; }

    // Tables of the account set (the catalogue), sorted without regard to case.
    QStringList userTables() const;
    // Adds a TablesProperty row (empty caption, not required) for every
    // column of the table that has none yet; returns how many were added.
    // Throws Refusal for a table that does not exist.
    int fillFieldList(const QString &table);

private:
    struct Entry {
        QVector<FieldProperty> rows;
        QElapsedTimer age;
    };
    Database &db_;
    QHash<QString, Entry> cache_;
    int maxAgeSeconds_ = 60;
};

} // namespace storeroom
