#pragma once

#include "Database.h"
#include "OutsideDatabase.h"

#include <functional>
#include <memory>

namespace storeroom {

// The link to the restaurants' point-of-sale database: opening it from the
// account set's settings, the columns this system keeps in its tables, the
// outlet -> store-room mapping and the lists of the dish picker.
namespace PosLink {

// Opens the point-of-sale database named by rs_interface. Throws Refusal
// "与餐饮系统连接参数没有设置好!" without settings, DbError when it cannot connect.
std::unique_ptr<OutsideDatabase> open(Database &store);

// The link's shared connection: opened on demand and kept open; reopened
// when the settings in rs_interface no longer match it (another account set,
// new settings). Throws as open() does.
OutsideDatabase &shared(Database &store);
// Makes a connection just tested the shared one.
void setShared(std::unique_ptr<OutsideDatabase> connection);
// Closes the shared connection (its settings are being changed).
void closeShared();

// Adds the columns this system writes (rs_depart.linkdeptid/linkdeptname,
// rs_billdtl.b_do_ok/rs_do_desc/rs_do_date) where they are missing; returns
// the names of the columns added.
QStringList ensureColumns(OutsideDatabase &pos);
// Throws Refusal, saying where the link is set up, when any of them is missing.
void requireColumns(OutsideDatabase &pos);

// Outlets with their store-rooms: deptid, deptname, linkdeptid, linkdeptname.
RowSet outlets(OutsideDatabase &pos);
// Maps an outlet to a store-room of the account set (an empty code removes
// the mapping). Throws Refusal "仓库编号:X不存在,请检查!" for an unknown code
// and refuses a department that is not a store-room.
void mapOutlet(Database &store, OutsideDatabase &pos, const QString &outletId, const QString &storeRoom);

// The dish picker: an outlet's categories (tp_mx, note) and a category's
// dishes (cod, nm, pc, dw, cost).
RowSet categories(OutsideDatabase &pos, const QString &outletId);
RowSet dishes(OutsideDatabase &pos, const QString &categoryId);

} // namespace PosLink
} // namespace storeroom
