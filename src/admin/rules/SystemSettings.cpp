/*
 * Keeps the sysSetting settings row (always the one with the lowest SysId), puts the system into
 * use, clears chosen groups of data after a backup, and supplies the bill-numbering limits. save
 * and startSystem each run in one transaction that ends with a log row under "TFmSetting".
 * clearData expands the chosen groups with withDependents, refuses to run inside an open
 * transaction, and backs the account set up before opening its own transaction. It then deletes in
 * a fixed order: stock, goods, categories, store-rooms. The private helpers build the delete
 * batches and pick a backup file name that does not overwrite an existing file.
 */
#include "SystemSettings.h"

#include "AccountBackup.h"
#include "Interaction.h"
#include "OperationLog.h"

#include <QDir>
#include <QFileInfo>

namespace storeroom::SystemSettings {

namespace {

const QString kSettingsClass = QStringLiteral("TFmSetting");

// Parameters are passed only to statements that contain '?'; the others run with none, so one
// parameter list can serve a mixed batch. The result is the sum of affected rows.
int run(Database &db, const QStringList &statements, const QVariantList &params = {})
{
    int rows = 0;
    for (const QString &s : statements) rows += db.exec(s, s.contains(u'?') ? params : QVariantList{});
    return rows;
}

int clearStock(Database &db, const QString &actingUser)
{
    // The list includes Provider, Area and sysSetting, so clearing stock also removes suppliers
    // and the settings row.
    static const char *tables[] = {
        "StockIn", "StockInDtl", "StockOut", "StockOutDtl", "StockMove", "StockMoveDtl", "StockQum", "StockQumDtl",
        "StockCheck", "StockCheckDtl", "PurChase", "purchaseDtl", "StockRtnDtl", "StockReturn", "StockReturnDtl",
        "StockBack", "StockBackDtl", "GoodsStock", "GoodsInout", "GoodsLotUse", "MonthGoods", "GoodsinoutSum",
        "FMenuDtl", "FMenu", "Quotedtl", "Quote", "providerQuo", "Provider", "Area", "sysSetting"};
    QStringList statements;
    for (const char *t : tables) statements << QStringLiteral("delete from ") + QLatin1String(t);
    // Goods that remain get the acting operator, cut to 10 characters, as creator; this is the
    // only statement in the batch that takes the parameter.
    statements << QStringLiteral("update Goods set Creater = ?");
    return run(db, statements, {actingUser.left(10)});
}

int clearStores(Database &db, const QString &actingUser)
{
    const QVariantList me{actingUser};
    int rows = db.exec(QStringLiteral("update Provider set Creater = ?"), {actingUser.left(10)});
    // Rights go before operators. Both are kept for the acting user and for every employee marked
    // bSys = 1.
    rows += db.exec(QStringLiteral("delete from UserPriv where lower(Userid) <> lower(?) and lower(Userid) not in "
                                   "(select lower(EmpNo) from Employees where bSys = 1)"), me);
    rows += db.exec(QStringLiteral("delete from Operator where lower(Userid) <> lower(?) and lower(Userid) not in "
                                   "(select lower(EmpNo) from Employees where bSys = 1)"), me);
    // The employees kept are the built-in ones (a null bSys counts as 0 here and is deleted) and
    // the acting user's own row.
    rows += db.exec(QStringLiteral("delete from Employees where coalesce(bSys, 0) = 0 and lower(EmpNo) <> lower(?)"), me);
    rows += db.exec(QStringLiteral("delete from Depart where coalesce(bSys, 0) = 0"));
    return rows;
}

QString backupFileFor(const ConnectionSettings &account, const QString &backupDir)
{
    QDir().mkpath(backupDir);
    const QString stamp = IInteraction::instance().now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString base = QFileInfo(account.database).completeBaseName();
    const QString ext = account.backend() == Backend::SQLite ? QStringLiteral(".db") : QStringLiteral(".dump");
    // For database "acct" the first name is "acct-清空前-<stamp>.db" on SQLite and ".dump" otherwise;
    // while that file exists, "-2", "-3" and so on are added after the stamp.
    QString path = QDir(backupDir).filePath(QStringLiteral("%1-清空前-%2%3").arg(base, stamp, ext));
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QDir(backupDir).filePath(QStringLiteral("%1-清空前-%2-%3%4").arg(base, stamp).arg(n).arg(ext));
    return path;
}

} // namespace

const QStringList &editableColumns()
{
    static const QStringList columns{
        QStringLiteral("CodeNo"), QStringLiteral("cCmpName"), QStringLiteral("eCmpName"), QStringLiteral("AreaName"),
        QStringLiteral("Address"), QStringLiteral("PostCode"), QStringLiteral("Tel"), QStringLiteral("Fax"),
        QStringLiteral("principal"), QStringLiteral("web"), QStringLiteral("LinkMan"), QStringLiteral("Email"),
        QStringLiteral("ChkoutDay"), QStringLiteral("bOut"), QStringLiteral("PriceMode"), QStringLiteral("pointlen"),
        QStringLiteral("pointlen2"), QStringLiteral("bAlin"), QStringLiteral("StartDate")};
    return columns;
}

const QStringList &frozenColumns()
{
    static const QStringList columns{QStringLiteral("ChkoutDay"), QStringLiteral("pointlen"), QStringLiteral("pointlen2"),
                                     QStringLiteral("StartDate")};
    return columns;
}

QVariantMap read(Database &db)
{
    QVariantMap values;
    const auto row = db.selectOne(QStringLiteral("select * from sysSetting order by SysId limit 1"));
    if (!row) return values;
    // Only the editable columns plus SysId and bStart are returned, and bStart is read through
    // flag().
    for (const QString &c : editableColumns()) values.insert(c, row->value(c));
    values.insert(QStringLiteral("SysId"), row->value(QStringLiteral("SysId")));
    values.insert(QStringLiteral("bStart"), row->flag(QStringLiteral("bStart")));
    return values;
}

void save(Database &db, const QVariantMap &values, const QString &actingUser)
{
    Transaction tx(db);
    // The row is read before any insert, so on an empty table started is false and the first save
    // may also set the frozen columns.
    const auto row = db.selectOne(QStringLiteral("select SysId, bStart from sysSetting order by SysId limit 1"));
    const QDateTime now = IInteraction::instance().now();
    if (!row)
        db.exec(QStringLiteral("insert into sysSetting (ChkOutDate, bAlin, pointlen2, bStart, StartDate) values (?, 1, 4, 0, ?)"),
                {now, now.date().startOfDay()});
    const bool started = row && row->flag(QStringLiteral("bStart"));
    // SysId is read again after the possible insert so the update targets the row that was just
    // created.
    const QVariant id = db.scalar(QStringLiteral("select SysId from sysSetting order by SysId limit 1"));
    QStringList sets;
    QVariantList params;
    for (const QString &c : editableColumns()) {
        // Keys missing from values keep their stored value; once started, frozen columns are
        // skipped without error even when present.
        if (!values.contains(c) || (started && frozenColumns().contains(c))) continue;
        QVariant v = values.value(c);
        // A null or invalid start date becomes the start of today.
        if (c == QLatin1String("StartDate") && (v.isNull() || !v.toDateTime().isValid())) v = now.date().startOfDay();
        // The range checks throw before the update and the log row, so a ChkoutDay of 29 is
        // refused, while 0 and 28 pass.
        if (c == QLatin1String("ChkoutDay") && (v.toInt() < 0 || v.toInt() > 28))
            throw Refusal(QStringLiteral("每月结帐日必须在0到28之间!"));
        if ((c == QLatin1String("pointlen") || c == QLatin1String("pointlen2")) && (v.toInt() < 0 || v.toInt() > 4))
            throw Refusal(QStringLiteral("小数位数必须在0到4之间!"));
        sets << c + QStringLiteral(" = ?");
        params << v;
    }
    // With nothing to set, no update runs, but the log row is still written.
    if (!sets.isEmpty()) {
        params << id;
        db.exec(QStringLiteral("update sysSetting set %1 where SysId = ?").arg(sets.join(QStringLiteral(", "))), params);
    }
    writeOperationLog(db, actingUser, QStringLiteral("模块名：[系统设置]保存设置"), 3, kSettingsClass);
    tx.commit();
}

bool isStarted(Database &db)
{
    // True when any row has bStart = 1, while save looks only at the first row.
    return db.scalar(QStringLiteral("select count(*) from sysSetting where bStart = 1")).toInt() > 0;
}

void startSystem(Database &db, const QString &actingUser)
{
    Transaction tx(db);
    const auto row = db.selectOne(QStringLiteral("select SysId, PriceMode, cCmpName, StartDate from sysSetting order by SysId limit 1"));
    // A missing row gets the same refusal as a null PriceMode.
    if (!row || row->isNull(QStringLiteral("PriceMode"))) throw Refusal(QStringLiteral("库存计价模式为空!"));
    if (row->text(QStringLiteral("cCmpName")).trimmed().isEmpty()) throw Refusal(QStringLiteral("请输入公司名称!"));
    QVariant start = row->value(QStringLiteral("StartDate"));
    // A null or empty start date becomes the start of today; a start date that is already set is
    // kept.
    if (start.isNull() || start.toString().isEmpty())
        start = IInteraction::instance().now().date().startOfDay();
    db.exec(QStringLiteral("update sysSetting set bStart = 1, StartDate = ? where SysId = ?"),
            {start, row->value(QStringLiteral("SysId"))});
    writeOperationLog(db, actingUser, QStringLiteral("模块名：[系统设置]系统启用"), 3, kSettingsClass);
    tx.commit();
}

int withDependents(int groups)
{
    // The order matters: categories add goods before goods add stock, so ClearCategories (2)
    // becomes 2|4|8 = 14 and ClearStores (1) becomes 9.
    if (groups & ClearStores) groups |= ClearStock;
    if (groups & ClearCategories) groups |= ClearGoods;
    if (groups & ClearGoods) groups |= ClearStock;
    return groups;
}

ClearResult clearData(Database &db, const ConnectionSettings &account, int groups, const QString &actingUser,
                      const QString &backupDir)
{
    ClearResult result;
    groups = withDependents(groups);
    if (groups == 0) return result;
    if (db.inTransaction()) throw Refusal(QStringLiteral("有未完成的事务,不能清空数据"));
    result.backupFile = backupFileFor(account, backupDir);
    // The backup runs before the transaction opens, so a backup made here remains even if the
    // clearing later fails.
    AccountBackup::backup(account, result.backupFile);

    Transaction tx(db);
    // Each group appends one line with its affected-row count.
    if (groups & ClearStock)
        result.lines << QStringLiteral("清除库存数据%1条").arg(clearStock(db, actingUser));
    if (groups & ClearGoods)
        result.lines << QStringLiteral("清除物品资料%1条").arg(db.exec(QStringLiteral("delete from Goods")));
    if (groups & ClearCategories)
        result.lines << QStringLiteral("清除物品分类%1条").arg(db.exec(QStringLiteral("delete from Mainkinds")));
    if (groups & ClearStores)
        result.lines << QStringLiteral("清除仓库及部门资料%1条").arg(clearStores(db, actingUser));
    // The log row lists every group line and commits with the deletions; "清除完毕." is added only
    // after commit.
    writeOperationLog(db, actingUser, QStringLiteral("模块名：[系统设置]清空数据:") + result.lines.join(u','), 4, kSettingsClass);
    tx.commit();
    result.lines << QStringLiteral("清除完毕.");
    return result;
}

const QStringList &billFormats()
{
    static const QStringList formats{QStringLiteral("PreFix+YYYYMMDD+SeqNo"), QStringLiteral("PreFix+YYMMDD+SeqNo"),
                                     QStringLiteral("PreFix+YMD+SeqNo"), QStringLiteral("PreFix+SeqNo")};
    return formats;
}

int maxSeqNoLen(int style)
{
    // Style 0 allows 4 sequence digits, and every other style allows 6.
    return style == 0 ? 4 : 6;
}

int fitSeqNoLen(int style, int length)
{
    // A length over the limit falls back to 4, not to the limit: style 1 with length 8 gives 4,
    // and with length 6 it stays 6.
    return length > maxSeqNoLen(style) ? 4 : length;
}

} // namespace storeroom::SystemSettings
