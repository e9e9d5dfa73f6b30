/*
 * Reads and writes the point-of-sale connection settings in rs_interface. load takes the row with
 * the lowest rsid and decrypts the password. save writes to the row with the lowest rsid, or
 * inserts one, and first adds the driver column when it is missing. imod 0 means integrated login
 * in both directions, and an empty password is stored as empty rather than encrypted.
 */
#include "PosInterface.h"

#include "Database.h"
#include "Scrambler.h"

namespace storeroom {
namespace {

// Account sets made before the driver column existed get it on first save.
bool hasDriverColumn(Database &db)
{
    return db.columns(QStringLiteral("rs_interface")).contains(QStringLiteral("driver"), Qt::CaseInsensitive);
}

} // namespace

std::optional<OutsideConnection> loadPosConnection(Database &db)
{
    // With no row the result is empty rather than a blank connection.
    const auto row = db.selectOne(QStringLiteral("select * from rs_interface order by rsid"));
    if (!row) return std::nullopt;
    OutsideConnection c;
    c.driver = row->text(QStringLiteral("driver")).trimmed();
    c.server = row->text(QStringLiteral("server")).trimmed();
    c.database = row->text(QStringLiteral("dbname")).trimmed();
    c.user = row->text(QStringLiteral("userid")).trimmed();
    const QString stored = row->text(QStringLiteral("passwd"));
    c.password = stored.isEmpty() ? QString() : DecryptStr(stored, accountFileKey());
    // A null imod counts as password login, the same as any non-zero value.
    c.integratedLogin = !row->isNull(QStringLiteral("imod")) && row->integer(QStringLiteral("imod")) == 0;
    return c;
}

void savePosConnection(Database &db, const OutsideConnection &connection)
{
    Transaction tx(db);
    if (!hasDriverColumn(db)) db.exec(QStringLiteral("alter table rs_interface add driver varchar(20)"));
    const QString scrambled = connection.password.isEmpty() ? QString() : EncryptStr(connection.password, accountFileKey());
    const QVariantList values{connection.driverName(), connection.server.trimmed(), connection.database.trimmed(),
                              connection.user.trimmed(), scrambled, connection.integratedLogin ? 0 : 1};
    // min over an empty table yields null, which selects the insert branch.
    const QVariant rsid = db.scalar(QStringLiteral("select min(rsid) from rs_interface"));
    if (rsid.isNull() || !rsid.isValid()) {
        db.exec(QStringLiteral("insert into rs_interface (driver, server, dbname, userid, passwd, imod) values (?, ?, ?, ?, ?, ?)"), values);
    } else {
        db.exec(QStringLiteral("update rs_interface set driver = ?, server = ?, dbname = ?, userid = ?, passwd = ?, imod = ? where rsid = ?"),
                values + QVariantList{rsid});
    }
    tx.commit();
}

} // namespace storeroom
