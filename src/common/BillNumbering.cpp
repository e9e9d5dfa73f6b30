/*
 * Issues bill numbers from a BillSetting rule. next locks the rule row inside a transaction and
 * builds a head from the prefix and a date part. It then finds the highest sequence among the
 * MaxBillNo rows that have this head and width, and tries each following sequence in turn. A
 * candidate already present in the rule's target table is skipped; the first free one is recorded
 * and committed. resolveTarget maps the names in the settings onto the catalogue's spelling before
 * isTaken splices them into SQL. record keeps a single MaxBillNo row per prefix and length.
 */
#include "BillNumbering.h"

#include "Interaction.h"

namespace storeroom {

QString BillNumbering::datePart(int style, const QDate &date)
{
    switch (style) {
    case 0: return date.toString(QStringLiteral("yyyyMMdd"));
    case 1: return date.toString(QStringLiteral("yyMMdd"));
    // The date part has no leading zeros. Month 3, day 5 gives yy + "35", and so does month 12,
    // day 31 joined as "1231"; the length of this style varies.
    case 2: return date.toString(QStringLiteral("yy")) + QString::number(date.month()) + QString::number(date.day());
    default: return {};
    }
}

QString BillNumbering::timeBasedNumber(const QDateTime &moment)
{
    const QTime t = moment.time();
    // The time is not zero-padded: 9:05:07 gives yyMMdd + "957".
    return moment.date().toString(QStringLiteral("yyMMdd")) + QString::number(t.hour()) + QString::number(t.minute())
        + QString::number(t.second());
}

BillNumbering::Target BillNumbering::resolveTarget(const QString &billType, const QString &table,
                                                   const QString &column) const
{
    // If either name is blank, the Target stays unset and isTaken treats no number as taken.
    if (table.trimmed().isEmpty() || column.trimmed().isEmpty()) return {};
    // Names come from the settings table: use them only as the catalogue spells them.
    for (const QString &t : db_.tables()) {
        if (t.compare(table.trimmed(), Qt::CaseInsensitive) != 0) continue;
        for (const QString &c : db_.columns(t)) {
            // The catalogue's own spelling is returned, so only names that really exist ever reach
            // the SQL in isTaken.
            if (c.compare(column.trimmed(), Qt::CaseInsensitive) == 0) return {t, c};
        }
    }
    // A rule that names a table or column missing from the catalogue is refused, not silently left
    // unchecked.
    throw Refusal(QStringLiteral("单据类型[%1]设置的表[%2]或字段[%3]不存在，无法检查单号是否重复，请检查单据类型设置。")
                      .arg(billType, table, column));
}

bool BillNumbering::isTaken(const Target &target, const QString &number)
{
    if (!target.isSet()) return false;
    // The comparison ignores case, so "A001" and "a001" count as the same number.
    const QString sql = QStringLiteral("select count(*) from %1 where lower(%2) = lower(?)").arg(target.table, target.column);
    return db_.scalar(sql, {number}).toLongLong() > 0;
}

// Every delete and the insert run inside the transaction opened by next.
void BillNumbering::record(const QString &billType, const QString &prefix, const QString &number,
                           const QStringList &issued)
{
    // One row per bill type, prefix and length: the new number replaces the
    // previous one (also an earlier day's).
    for (const QString &old : issued) {
        // An old value is deleted only when it has the new number's length and prefix. With prefix
        // "IN" and width 3, "IN" + yesterday's date + "012" is replaced by today's number, while
        // rows of another prefix or width stay.
        if (old.size() == number.size() && old.startsWith(prefix))
            db_.exec(QStringLiteral("delete from MaxBillNo where lower(BillType) = lower(?) and MaxVal = ?"), {billType, old});
    }
    db_.exec(QStringLiteral("insert into MaxBillNo (BillType, MaxVal) values (?, ?)"), {billType, number});
}

QString BillNumbering::next(const QString &billType, const QString &callerPrefix)
{
    return next(billType, callerPrefix, {});
}

QString BillNumbering::next(const QString &billType, const QString &callerPrefix,
                            const std::function<QString(const QString &)> &savedAs)
{
    // now drives both the date part and the fallback number.
    const QDateTime now = IInteraction::instance().now();
    Transaction tx(db_);
    // The rule row's lock serialises every issuer of this bill type.
    const auto rule = db_.selectOne(
        QStringLiteral("select PreFix, TableName, FieldName, BillStyle, SeqNoLen from BillSetting where lower(BillNo) = lower(?)")
            + db_.dialect().forUpdate(),
        {billType});
    // Without a rule the empty transaction is committed and a time-based number is returned, with
    // no MaxBillNo row and no duplicate check.
    if (!rule) {
        tx.commit();
        return timeBasedNumber(now);
    }
    QString prefix = rule->text(QStringLiteral("PreFix")).trimmed();
    if (prefix == QLatin1String("$$")) prefix = callerPrefix.trimmed();
    // A SeqNoLen below 1 is treated as 1.
    const int width = qMax<qlonglong>(1, rule->integer(QStringLiteral("SeqNoLen")));
    const QString head = prefix + datePart(int(rule->integer(QStringLiteral("BillStyle"))), now.date());
    const Target target = resolveTarget(billType, rule->text(QStringLiteral("TableName")),
                                        rule->text(QStringLiteral("FieldName")));

    QStringList issued;
    qlonglong last = 0;
    for (const Row &row : db_.select(QStringLiteral("select MaxVal from MaxBillNo where lower(BillType) = lower(?)"), {billType})) {
        const QString value = row.text(QStringLiteral("MaxVal"));
        issued << value;
        // Only values of exactly head plus width characters that start with head count. Once the
        // date changes, no row matches and the sequence starts again at 1. Example: with head "IN"
        // + today's date and width 3, a row ending "007" sets last to 7, so next tries "008".
        if (value.size() != head.size() + width || !value.startsWith(head)) continue;
        bool ok = false;
        const qlonglong seq = value.mid(head.size()).toLongLong(&ok);
        if (ok && seq > last) last = seq; // a hand-edited, non-numeric value counts as none
    }

    qlonglong seq = last + 1;
    for (int attempt = 0; attempt < maxAttempts_; ++attempt, ++seq) {
        const QString digits = QString::number(seq);
        // When the width is exhausted the call refuses rather than issue a longer number: width 3
        // with seq 1000 gives four digits and throws.
        if (digits.size() > width) {
            throw Refusal(QStringLiteral("单据类型[%1]的%2位流水号已经用完，无法生成新单号，请在单据类型设置中加长流水号位数。")
                              .arg(billType)
                              .arg(width));
        }
        const QString number = head + digits.rightJustified(width, u'0');
        // The target table is checked for the converted form, while MaxBillNo records the bare
        // number.
        if (isTaken(target, savedAs ? savedAs(number) : number)) continue;
        record(billType, prefix, number, issued);
        tx.commit();
        return number;
    }
    // Reached after maxAttempts_ consecutive candidates were all taken; commit is never called on
    // this path.
    throw Refusal(QStringLiteral("生成单号失败：单据类型[%1]接下来的%2个单号都已被使用，请检查单据类型设置。")
                      .arg(billType)
                      .arg(maxAttempts_));
}

} // namespace storeroom
