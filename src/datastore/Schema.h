#pragma once

#include "Database.h"

namespace storeroom {

// Creates the tables of an account set and loads its seed rows. Scripts are
// compiled into the program, so a new account set never depends on files
// lying around.
class Schema {
public:
    static void create(Database &db);
    // System rows: settings, movement kinds, numbering rules, menus,
    // field captions and the administrator.
    static void seed(Database &db);
    // Store-rooms, employees, goods, suppliers and quotes to try every screen with.
    static void seedDemo(Database &db);
    // Text of an embedded script (":/sql/<name>").
    static QString script(const QString &name);
};

} // namespace storeroom
