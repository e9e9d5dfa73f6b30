#pragma once

#include "DataSetField.h"

#include <QString>
#include <QVector>

namespace storeroom {

class Database;

// What the catalogue says about one column of a table.
struct CatalogueColumn {
    QString name;         // as the catalogue spells it
    FieldType type = FieldType::Text;
    int scale = 4;
    bool primaryKey = false;
    bool identity = false;
};

// Column descriptions of a table from the database's own catalogue
// (SQLite's table_info, PostgreSQL's information_schema), cached per
// connection. An unknown table gives an empty list.
QVector<CatalogueColumn> catalogueColumns(Database &db, const QString &table);
// The catalogue's spelling of a table name, or empty when there is no such table.
QString catalogueTable(Database &db, const QString &table);

} // namespace storeroom
