/*
 * Reads the stock settings row, works out where the open period begins, and supplies the guards
 * that stock procedures run before booking: the operator's right check, the bill-date check and
 * transaction-scoped advisory locks. On PostgreSQL, audits take the period lock shared and month
 * closing takes it exclusive; on other databases the lock calls do nothing. Every refusal is
 * thrown as Refusal carrying the text the user sees.
 */
#include "StockContext.h"

#include "AccountingPeriod.h"

#include <QCryptographicHash>
#include <algorithm>

namespace storeroom {

StockSettings StockSettings::load(Database &db)
{
    const auto row = db.selectOne(QStringLiteral(
        "select PriceMode, bStart, StartDate, YearMth, ChkoutDay, bOut, pointlen, pointlen2 "
        "from sysSetting order by SysId limit 1"));
    // Without a settings row nothing can be judged, so every procedure that loads the settings is
    // refused.
    if (!row) throw Refusal(QStringLiteral("系统设置记录不存在!"));
    StockSettings s;
    s.priceMode = int(row->integer(QStringLiteral("PriceMode")));
    s.started = row->flag(QStringLiteral("bStart"));
    s.startDate = row->dateTime(QStringLiteral("StartDate"));
    s.closedYearMonth = row->text(QStringLiteral("YearMth")).trimmed();
    s.closingDay = int(row->integer(QStringLiteral("ChkoutDay")));
    s.negativeAllowed = row->flag(QStringLiteral("bOut"));
    // Decimal places are clamped to 0..4, so a stored 6 becomes 4 and a negative count becomes 0;
    // price mode likewise falls back to 0 below unless it is 0, 1 or 2.
    s.amountDecimals = std::clamp(int(row->integer(QStringLiteral("pointlen"))), 0, 4);
    s.priceDecimals = std::clamp(int(row->integer(QStringLiteral("pointlen2"))), 0, 4);
    if (s.priceMode < 0 || s.priceMode > 2) s.priceMode = 0;
    return s;
}

QDateTime StockSettings::openFrom() const
{
    // An empty or malformed closed month yields a null date time, which callers read as no closed
    // period, so they skip their check.
    if (closedYearMonth.isEmpty() || !AccountingPeriod::isValidYearMonth(closedYearMonth)) return {};
    return AccountingPeriod::of(closedYearMonth, closingDay).end;
}

qint32 Position::lockKey() const
{
    // Dept and goods are lowered so that case variants of one position share a lock, and the 0x1f
    // separator keeps ("a","bc") apart from ("ab","c"). The first four MD5 bytes are packed
    // big-endian into the key; positions whose keys collide simply share one lock.
    const QByteArray text = (dept.toLower() + QChar(0x1f) + goods.toLower() + QChar(0x1f) + unit).toUtf8();
    const QByteArray digest = QCryptographicHash::hash(text, QCryptographicHash::Md5);
    qint32 key = 0;
    for (int i = 0; i < 4; ++i) key = (key << 8) | quint8(digest[i]);
    return key;
}

namespace StockGuard {

namespace {
constexpr int kPeriodLockClass = 7301;
constexpr int kPositionLockClass = 7302;
} // namespace

void requireRight(Database &db, const QString &userId, const QString &formClass, int bits, const QString &what)
{
    if (userId.trimmed().isEmpty()) throw Refusal(QStringLiteral("没有指定操作员,不能%1!").arg(what));
    // The operator and his rights on the module in one statement: no row
    // means no such operator, a null PopeDom no right on the module.
    const RowSet rows = db.select(QStringLiteral(
        "select p.PopeDom from Operator o left join (select u.PopeDom from ModuleList m "
        "join UserPriv u on m.ModuleId = u.ModuleId where lower(u.Userid) = lower(?) and lower(m.ModuleName) = lower(?)) p "
        "on 1 = 1 where lower(o.Userid) = lower(?)"),
        {userId, formClass, userId.trimmed()});
    if (rows.isEmpty()) throw Refusal(QStringLiteral("操作员[%1]不存在!").arg(userId));
    // The run bit is always demanded too: for RightAudit (512) the needed mask is 513, so PopeDom
    // 515 passes while 512 alone fails. Any one row meeting it suffices, and a row with a null
    // PopeDom never does.
    const int needed = bits | RightRun;
    for (const Row &row : rows) {
        if (!row.isNull(QStringLiteral("PopeDom")) && (int(row.integer(QStringLiteral("PopeDom"))) & needed) == needed) return;
    }
    throw Refusal(QStringLiteral("操作员[%1]没有%2的权限!").arg(userId, what));
}

void lockPeriodsShared(Database &db)
{
    if (db.isPostgres())
        db.select(QStringLiteral("select pg_advisory_xact_lock_shared(?, 0)"), {kPeriodLockClass});
}

void lockPeriodsExclusive(Database &db)
{
    if (db.isPostgres())
        db.select(QStringLiteral("select pg_advisory_xact_lock(?, 0)"), {kPeriodLockClass});
}

void lockPositions(Database &db, const QVector<Position> &positions)
{
    if (!db.isPostgres()) return; // BEGIN IMMEDIATE already serialises writers
    QVector<qint32> keys;
    keys.reserve(positions.size());
    for (const Position &p : positions) keys << p.lockKey();
    // Sorting and dropping duplicates gives each key exactly one lock, taken in the same ascending
    // order by every writer.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    if (keys.isEmpty()) return;
    // One round trip: unnest keeps the array's (ascending) order.
    QStringList text;
    for (qint32 key : keys) text << QString::number(key);
    // For example, keys -5 and 12 travel as the array literal {-5,12}.
    db.select(QStringLiteral("select pg_advisory_xact_lock(?, k) from unnest(cast(? as integer[])) k"),
              {kPositionLockClass, u'{' + text.join(u',') + u'}'});
}

void requireOpenDate(const StockSettings &settings, const QDateTime &billDate, bool audit)
{
    const QString action = audit ? QStringLiteral("审核") : QStringLiteral("反审核");
    if (!settings.started)
        throw Refusal(QStringLiteral("系统还没有启用,不能%1单据!").arg(action));
    if (!billDate.isValid())
        throw Refusal(QStringLiteral("单据日期为空,不能%1单据!").arg(action));
    // The start date is compared by calendar day but the closing boundary by exact moment, so a
    // bill dated exactly at openFrom() passes.
    if (settings.startDate.isValid() && billDate.date() < settings.startDate.date())
        throw Refusal(QStringLiteral("当前单据日期小于系统启用日期,不能%1当前单据.").arg(action));
    const QDateTime open = settings.openFrom();
    if (open.isValid() && billDate < open)
        throw Refusal(QStringLiteral("当前月份已作月结或单据日期已过月结日期!不能%1单据!").arg(action));
}

} // namespace StockGuard

} // namespace storeroom
