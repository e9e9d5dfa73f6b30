#include "SchemaUpgrade.h"

#include "Errors.h"
#include "ProgramVersion.h"
#include "Schema.h"

#include <QDateTime>
#include <QDir>
#include <QMap>
#include <QRegularExpression>
#include <QThread>
#include <cstdio>

namespace storeroom {
namespace {

// The advisory lock every workstation takes before upgrading a PostgreSQL set.
constexpr qint64 kUpgradeLock = 0x53544f52; // "STOR"

// Steps SQL cannot express. Each runs after the SQL file of its number.
void ensurePosDriverColumn(Database &db)
{
    // Sets made before the outside-database driver was kept had no column for it.
    if (!db.columns(QStringLiteral("rs_interface")).contains(QStringLiteral("driver"), Qt::CaseInsensitive))
        db.exec(QStringLiteral("alter table rs_interface add column driver varchar(20)"));
}

const QMap<int, void (*)(Database &)> &codeSteps()
{
    static const QMap<int, void (*)(Database &)> steps{{2, ensurePosDriverColumn}};
    return steps;
}

struct Step {
    int version = 0;
    QString file;     // resource path of its SQL, empty for a C++-only step
    QString summary;  // its "-- 变动:" line, what the administrator is told
};

QString suffixOf(Backend backend)
{
    return backend == Backend::PostgreSQL ? QStringLiteral(".postgres.sql") : QStringLiteral(".sqlite.sql");
}

// The steps in version order, each with the SQL file for the backend: the
// backend's own form where there is one, else the portable one.
QMap<int, Step> steps(Backend backend)
{
    static const QRegularExpression name(QStringLiteral("^(\\d{4})-[^.]+(\\.(sqlite|postgres))?\\.sql$"));
    QMap<int, Step> out;
    const QDir dir(QStringLiteral(":/sql/upgrade"));
    for (const QString &file : dir.entryList(QDir::Files, QDir::Name)) {
        const auto m = name.match(file);
        if (!m.hasMatch()) continue;
        const bool dialectForm = m.capturedLength(2) > 0;
        if (dialectForm && !file.endsWith(suffixOf(backend))) continue;
        Step &step = out[m.captured(1).toInt()];
        if (!step.file.isEmpty() && !dialectForm) continue; // the backend's own form wins
        step.version = m.captured(1).toInt();
        step.file = QStringLiteral("upgrade/") + file;
    }
    for (auto it = codeSteps().cbegin(); it != codeSteps().cend(); ++it) out[it.key()].version = it.key();
    for (Step &step : out) {
        const QString text = step.file.isEmpty() ? QString() : Schema::script(step.file);
        static const QString marker = QStringLiteral("-- 变动:");
        for (const QString &line : text.split(u'\n')) {
            if (line.startsWith(marker)) {
                step.summary = line.mid(marker.size()).trimmed();
                break;
            }
        }
    }
    return out;
}

// A failpoint for the tests that kill an upgrade half-way: the steps have
// run and the transaction is still open.
void pauseIfAsked()
{
    const int ms = qEnvironmentVariableIntValue("STOREROOM_UPGRADE_STEP_PAUSE_MS");
    if (ms <= 0) return;
    std::fprintf(stderr, "STEPS DONE\n");
    std::fflush(stderr);
    QThread::msleep(ulong(ms));
}

int highestStep()
{
    const QMap<int, Step> all = steps(Backend::SQLite);
    return all.isEmpty() ? 1 : all.lastKey();
}

} // namespace

int SchemaUpgrade::currentVersion()
{
    static const int version = highestStep();
    return version;
}

int SchemaUpgrade::versionOf(Database &db)
{
    if (db.hasTable(QStringLiteral("SchemaVersion"))) {
        const QVariant v = db.scalar(QStringLiteral("select max(Version) from SchemaVersion"));
        if (!v.isNull()) return v.toInt();
    }
    if (!db.hasTable(QStringLiteral("sysSetting")) || !db.hasTable(QStringLiteral("GoodsInout")))
        throw Refusal(QStringLiteral("数据库中没有本系统的账套数据"));
    return 1;
}

SchemaUpgrade::State SchemaUpgrade::stateOf(int version)
{
    if (version < currentVersion()) return State::Older;
    if (version > currentVersion()) return State::Newer;
    return State::Current;
}

QStringList SchemaUpgrade::pendingChanges(int fromVersion)
{
    QStringList out;
    for (const Step &step : steps(Backend::SQLite))
        if (step.version > fromVersion)
            out << QStringLiteral("%1. %2").arg(step.version).arg(step.summary.isEmpty() ? QStringLiteral("内部调整")
                                                                                       : step.summary);
    return out;
}

QString SchemaUpgrade::newerText(int version)
{
    return QStringLiteral("账套版本(%1)高于程序版本(%2),请升级程序").arg(version).arg(currentVersion());
}

void SchemaUpgrade::requireCurrent(int version, const QString &how)
{
    switch (stateOf(version)) {
    case State::Current: return;
    case State::Newer: throw Refusal(newerText(version));
    case State::Older:
        throw Refusal(QStringLiteral("账套版本(%1)低于程序版本(%2),需要先升级账套:%3")
                          .arg(version).arg(currentVersion()).arg(how));
    }
}

int SchemaUpgrade::upgrade(Database &db, const std::function<void()> &beforeCommit)
{
    Transaction tx(db);
    if (db.isPostgres()) db.select(db.dialect().advisoryLock(), {kUpgradeLock});
    // Read under the lock: another workstation may have upgraded meanwhile.
    const int from = versionOf(db);
    if (stateOf(from) == State::Newer) throw Refusal(newerText(from));
    if (from == currentVersion()) return from;
    for (const Step &step : steps(db.backend())) {
        if (step.version <= from) continue;
        if (!step.file.isEmpty()) db.execScript(db.dialect().ddl(Schema::script(step.file)));
        if (auto code = codeSteps().value(step.version)) code(db);
    }
    writeVersion(db, currentVersion());
    if (beforeCommit) beforeCommit();
    pauseIfAsked();
    tx.commit();
    return from;
}

void SchemaUpgrade::stampNew(Database &db)
{
    writeVersion(db, currentVersion());
}

void SchemaUpgrade::writeVersion(Database &db, int version)
{
    db.exec(QStringLiteral("insert into SchemaVersion (Version, ProgramVersion, Applied) values (?, ?, ?)"),
            {version, programVersion(), QDateTime::currentDateTime()});
}

} // namespace storeroom
