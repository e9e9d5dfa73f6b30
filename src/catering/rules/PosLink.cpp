#include "PosLink.h"

#include "PosInterface.h"

namespace storeroom::PosLink {

std::unique_ptr<OutsideDatabase> open(Database &store)
{
    const auto connection = loadPosConnection(store);
    if (!connection) throw Refusal(QStringLiteral("与餐饮系统连接参数没有设置好!"));
    return OutsideDatabase::open(*connection);
}

namespace {
std::unique_ptr<OutsideDatabase> &sharedConnection()
{
    static std::unique_ptr<OutsideDatabase> connection;
    return connection;
}
} // namespace

OutsideDatabase &shared(Database &store)
{
    auto &connection = sharedConnection();
    const auto settings = loadPosConnection(store);
    if (!settings) throw Refusal(QStringLiteral("与餐饮系统连接参数没有设置好!"));
    if (!connection || !connection->isOpen() || !(connection->connection() == *settings)) {
        connection.reset();
        connection = OutsideDatabase::open(*settings);
    }
    return *connection;
}

void setShared(std::unique_ptr<OutsideDatabase> connection)
{
    sharedConnection() = std::move(connection);
}

void closeShared()
{
    sharedConnection().reset();
}

QStringList ensureColumns(OutsideDatabase &pos)
{
    const QString flag = pos.columnType(OutsideColumnType::Flag);
    const QString dateTime = pos.columnType(OutsideColumnType::DateTime);
    const struct {
        const char *table;
        const char *column;
        QString definition;
    } columns[] = {
        {"rs_depart", "linkdeptid", QStringLiteral("varchar(20)")},
        {"rs_depart", "linkdeptname", QStringLiteral("varchar(20)")},
        {"rs_billdtl", "b_do_ok", flag + QStringLiteral(" not null default 0")},
        {"rs_billdtl", "rs_do_desc", QStringLiteral("varchar(800) not null default '库存未处理'")},
        {"rs_billdtl", "rs_do_date", dateTime},
    };
    QStringList added;
    for (const auto &c : columns) {
        if (pos.addColumnIfMissing(QLatin1String(c.table), QLatin1String(c.column), c.definition))
            added << QStringLiteral("%1.%2").arg(QLatin1String(c.table), QLatin1String(c.column));
    }
    return added;
}

RowSet outlets(OutsideDatabase &pos)
{
    return pos.select(QStringLiteral("select deptid, deptname, linkdeptid, linkdeptname from rs_depart order by deptid"));
}

void mapOutlet(Database &store, OutsideDatabase &pos, const QString &outletId, const QString &storeRoom)
{
    const QString code = storeRoom.trimmed();
    if (code.isEmpty()) {
        pos.exec(QStringLiteral("update rs_depart set linkdeptid = null, linkdeptname = null where deptid = ?"), {outletId});
        return;
    }
    const auto dept = store.selectOne(QStringLiteral("select DepartId, CName from Depart where lower(DepartId) = lower(?)"), {code});
    if (!dept) throw Refusal(QStringLiteral("仓库编号:%1不存在,请检查!").arg(code));
    pos.exec(QStringLiteral("update rs_depart set linkdeptid = ?, linkdeptname = ? where deptid = ?"),
             {dept->text(QStringLiteral("DepartId")), dept->text(QStringLiteral("CName")).left(20), outletId});
}

RowSet categories(OutsideDatabase &pos, const QString &outletId)
{
    return pos.select(QStringLiteral("select rmid tp_mx, rmnmae note from rs_menustype where deptid = ? order by rmid"), {outletId});
}

RowSet dishes(OutsideDatabase &pos, const QString &categoryId)
{
    return pos.select(QStringLiteral("select cod, rsname nm, price pc, sunit dw, dcost cost from rs_menus where rmid = ? order by cod"),
                      {categoryId});
}

} // namespace storeroom::PosLink
