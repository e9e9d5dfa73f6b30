/*
 * Wraps the link to the point-of-sale database and the schema and mapping work done on it.
 * Connection settings come from loadPosConnection on the store database. open() builds a fresh
 * connection on each call, while shared() keeps one process-wide connection in a function-local
 * static and reopens it when it is closed or when the stored settings no longer compare equal to
 * its own. ensureColumns adds, and requireColumns checks, the same list from linkColumns, so the
 * two always agree on what the link needs. The remaining functions run fixed queries or updates
 * against rs_depart, rs_menustype and rs_menus.
 */
#include "PosLink.h"

#include "PosInterface.h"

namespace storeroom::PosLink {

std::unique_ptr<OutsideDatabase> open(Database &store)
{
    // Settings are read before any connection attempt, so missing settings end in a Refusal rather
    // than a connection error.
    const auto connection = loadPosConnection(store);
    if (!connection) throw Refusal(QStringLiteral("与餐饮系统连接参数没有设置好!"));
    return OutsideDatabase::open(*connection);
}

namespace {
std::unique_ptr<OutsideDatabase> &sharedConnection()
{
    // A function-local static, created on first use; shared(), setShared() and closeShared() all
    // read and replace this one slot.
    static std::unique_ptr<OutsideDatabase> connection;
    return connection;
}
} // namespace

OutsideDatabase &shared(Database &store)
{
    auto &connection = sharedConnection();
    const auto settings = loadPosConnection(store);
    if (!settings) throw Refusal(QStringLiteral("与餐饮系统连接参数没有设置好!"));
    // Reopens when there is no connection, when it has closed, or when the stored settings
    // changed. For example, settings moved from one server to another stop comparing equal and
    // force a reopen.
    if (!connection || !connection->isOpen() || !(connection->connection() == *settings)) {
        // Resetting first closes the old connection before the new one opens. If open() then
        // throws, the slot stays empty and the next call tries again.
        connection.reset();
        connection = OutsideDatabase::open(*settings);
    }
    return *connection;
}

void setShared(std::unique_ptr<OutsideDatabase> connection)
{
    // Replacing the slot destroys any connection it held before.
    sharedConnection() = std::move(connection);
}

void closeShared()
{
    sharedConnection().reset();
}

namespace {

struct LinkColumn {
    const char *table;
    const char *column;
    QString definition;
};

QVector<LinkColumn> linkColumns(OutsideDatabase &pos)
{
    // The flag and date-time types come from the connection, so the column definitions fit its
    // backend.
    const QString flag = pos.columnType(OutsideColumnType::Flag);
    const QString dateTime = pos.columnType(OutsideColumnType::DateTime);
    // The order of these entries is the order in which added and missing names are reported.
    return {
        {"rs_depart", "linkdeptid", QStringLiteral("varchar(20)")},
        {"rs_depart", "linkdeptname", QStringLiteral("varchar(20)")},
        {"rs_billdtl", "b_do_ok", flag + QStringLiteral(" not null default 0")},
        {"rs_billdtl", "rs_do_desc", QStringLiteral("varchar(800) not null default '库存未处理'")},
        {"rs_billdtl", "rs_do_date", dateTime},
    };
}

QString qualified(const LinkColumn &c)
{
    // For example, {"rs_billdtl", "b_do_ok"} gives "rs_billdtl.b_do_ok".
    return QStringLiteral("%1.%2").arg(QLatin1String(c.table), QLatin1String(c.column));
}

} // namespace

QStringList ensureColumns(OutsideDatabase &pos)
{
    QStringList added;
    for (const LinkColumn &c : linkColumns(pos)) {
        // Only columns for which addColumnIfMissing reports true are listed, so a second run on a
        // complete schema returns an empty list.
        if (pos.addColumnIfMissing(QLatin1String(c.table), QLatin1String(c.column), c.definition)) added << qualified(c);
    }
    return added;
}

void requireColumns(OutsideDatabase &pos)
{
    QStringList missing;
    QHash<QString, QStringList> present;
    for (const LinkColumn &c : linkColumns(pos)) {
        const QString table = QLatin1String(c.table);
        // Column lists are cached per table, so the five link columns cost two queries: one for
        // rs_depart and one for rs_billdtl.
        if (!present.contains(table)) present.insert(table, pos.columns(table));
        // Column names match case-insensitively.
        if (!present.value(table).contains(QLatin1String(c.column), Qt::CaseInsensitive)) missing << qualified(c);
    }
    if (!missing.isEmpty())
        throw Refusal(QStringLiteral("餐饮系统数据库还没有设置好与本系统的接口(缺少字段 %1),"
                                     "请在\"餐饮接口 → 连接餐饮系统参数设置\"中做一次\"连接测试\".")
                          .arg(missing.join(QStringLiteral(", "))));
}

RowSet outlets(OutsideDatabase &pos)
{
    return pos.select(QStringLiteral("select deptid, deptname, linkdeptid, linkdeptname from rs_depart order by deptid"));
}

void mapOutlet(Database &store, OutsideDatabase &pos, const QString &outletId, const QString &storeRoom)
{
    // A blank or whitespace-only code clears the outlet's mapping instead of looking up a
    // department.
    const QString code = storeRoom.trimmed();
    if (code.isEmpty()) {
        pos.exec(QStringLiteral("update rs_depart set linkdeptid = null, linkdeptname = null where deptid = ?"), {outletId});
        return;
    }
    // The lookup ignores case, and the store database's own spelling of DepartId is what gets
    // written back.
    const auto dept = store.selectOne(QStringLiteral("select DepartId, CName, bStock from Depart where lower(DepartId) = lower(?)"), {code});
    if (!dept) throw Refusal(QStringLiteral("仓库编号:%1不存在,请检查!").arg(code));
    // Sales are issued from the mapped department: it must keep stock.
    if (!dept->flag(QStringLiteral("bStock")))
        throw Refusal(QStringLiteral("部门[%1]%2不是仓库,餐厅消费点只能对应仓库!")
                          .arg(dept->text(QStringLiteral("DepartId")), dept->text(QStringLiteral("CName")).trimmed()));
    // The name is cut to 20 characters to fit linkdeptname varchar(20); the id is written uncut.
    pos.exec(QStringLiteral("update rs_depart set linkdeptid = ?, linkdeptname = ? where deptid = ?"),
             {dept->text(QStringLiteral("DepartId")), dept->text(QStringLiteral("CName")).left(20), outletId});
}

RowSet categories(OutsideDatabase &pos, const QString &outletId)
{
    // Aliased as tp_mx and note, the column names the dish picker reads.
    return pos.select(QStringLiteral("select rmid tp_mx, rmnmae note from rs_menustype where deptid = ? order by rmid"), {outletId});
}

RowSet dishes(OutsideDatabase &pos, const QString &categoryId)
{
    return pos.select(QStringLiteral("select cod, rsname nm, price pc, sunit dw, dcost cost from rs_menus where rmid = ? order by cod"),
                      {categoryId});
}

} // namespace storeroom::PosLink
