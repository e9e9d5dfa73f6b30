/*
 * Builds and fills an account set from SQL scripts embedded under the ":/sql/" resource prefix.
 * Each public step runs in its own Transaction, so a failing script leaves nothing committed.
 * create also passes the schema through the dialect and writes the current version row before
 * committing.
 */
#include "Schema.h"

#include "SchemaUpgrade.h"

#include <QFile>

namespace storeroom {

QString Schema::script(const QString &name)
{
    QFile file(QStringLiteral(":/sql/") + name);
    if (!file.open(QIODevice::ReadOnly))
        throw StoreroomError(QStringLiteral("缺少数据库脚本 %1").arg(name));
    return QString::fromUtf8(file.readAll());
}

void Schema::create(Database &db)
{
    Transaction tx(db);
    db.execScript(db.dialect().ddl(script(QStringLiteral("schema.sql"))));
    SchemaUpgrade::stampNew(db);
    tx.commit();
}

void Schema::seed(Database &db)
{
    Transaction tx(db);
    for (const char *name : {"seed.sql", "modules.sql", "settings.sql"})
        if (QFile::exists(QStringLiteral(":/sql/") + QLatin1String(name)))
            db.execScript(script(QLatin1String(name)));
    tx.commit();
}

void Schema::seedDemo(Database &db)
{
    Transaction tx(db);
    db.execScript(script(QStringLiteral("demo.sql")));
    tx.commit();
}

} // namespace storeroom
