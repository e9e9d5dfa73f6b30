/*
 * Turns the query dialog's field descriptors and entered conditions into readable lines and a
 * bound SQL condition. QueryField::parse reads each descriptor line, fields() lists them, and
 * comparisons() offers the operators a field type allows. Each add() call validates one input,
 * then appends a readable line to readable_ and a Part (expression, bound values, parentheses,
 * connector) to parts_ at the same position. build() joins the parts, checks the parentheses,
 * optionally puts a date range in front and stores the result in QueryTerm; clear() empties both
 * lists for a new query.
 */
#include "QueryCondition.h"

#include "Decimal.h"
#include "SqlDialect.h"

#include <QLocale>
#include <QRegularExpression>
#include <optional>

namespace storeroom {
namespace {

bool isIdentifier(const QString &name)
{
    // Allows a plain name or one table-qualified name such as G.CName; field names go into the SQL
    // text, so anything else is refused.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
    return re.match(name).hasMatch();
}

struct OperatorText {
    const char16_t *comparison;
    QueryOperator op;
    const char16_t *shown;
};
// Each entry pairs the comparison box text with its operator and the word used in the readable
// line; operatorOf matches the box text exactly.
const OperatorText kOperators[] = {
    {u"= (等于)", QueryOperator::Equal, u"等于"},
    {u"<> (不等于)", QueryOperator::NotEqual, u"不等于"},
    {u"< (小于)", QueryOperator::Less, u"小于"},
    {u"<= (小于等于)", QueryOperator::LessEqual, u"小于等于"},
    {u"> (大于)", QueryOperator::Greater, u"大于"},
    {u">= (大于等于)", QueryOperator::GreaterEqual, u"大于等于"},
    {u"In (在...中)", QueryOperator::In, u"In"},
    {u"左Like (左边像)", QueryOperator::LeftLike, u"左边像"},
    {u"右Like (右边像)", QueryOperator::RightLike, u"右边像"},
    {u"完全Like (像)", QueryOperator::Like, u"像"},
};

QString shownOperator(QueryOperator op)
{
    for (const auto &o : kOperators)
        if (o.op == op) return QString::fromUtf16(o.shown);
    return {};
}

QString sqlOperator(QueryOperator op)
{
    switch (op) {
    case QueryOperator::Equal: return QStringLiteral("=");
    case QueryOperator::NotEqual: return QStringLiteral("<>");
    case QueryOperator::Less: return QStringLiteral("<");
    case QueryOperator::LessEqual: return QStringLiteral("<=");
    case QueryOperator::Greater: return QStringLiteral(">");
    case QueryOperator::GreaterEqual: return QStringLiteral(">=");
    // In and the like operators have no single SQL symbol and are built separately in add().
    default: return {};
    }
}

bool isLike(QueryOperator op)
{
    return op == QueryOperator::LeftLike || op == QueryOperator::RightLike || op == QueryOperator::Like;
}

bool offered(QueryFieldType type, QueryOperator op)
{
    switch (type) {
    case QueryFieldType::Other:
    case QueryFieldType::Text: return op != QueryOperator::None;
    case QueryFieldType::Number: return op != QueryOperator::None && !isLike(op);
    // Dates take only the six symbolic comparisons, matching the list comparisons() offers for
    // them.
    case QueryFieldType::Date: return !sqlOperator(op).isEmpty();
    case QueryFieldType::Boolean: return op == QueryOperator::Equal || op == QueryOperator::NotEqual;
    }
    return false;
}

std::optional<Decimal> number(const QString &text)
{
    // Tries an exact decimal parse first, then the system locale's number format; blank text is no
    // number.
    if (text.trimmed().isEmpty()) return std::nullopt;
    bool ok = false;
    const Decimal d = Decimal::fromString(text.trimmed(), &ok);
    if (ok) return d;
    const double v = QLocale::system().toDouble(text.trimmed(), &ok);
    if (ok) return Decimal::fromDouble(v);
    return std::nullopt;
}

QString placeholders(int n, const QString &one)
{
    QStringList list;
    for (int i = 0; i < n; ++i) list << one;
    return list.join(QStringLiteral(", "));
}

} // namespace

QueryField QueryField::parse(const QString &descriptor)
{
    // Split at the first "?" each time; a part with no "?" after it takes the whole rest.
    QString rest = descriptor.trimmed();
    bool more = true;
    // Once no "?" remains, more turns false and each further call returns the same remaining text.
    auto take = [&rest, &more]() {
        const int at = rest.indexOf(u'?');
        if (at < 0) {
            more = false;
            return rest;
        }
        const QString part = rest.left(at);
        rest = rest.mid(at + 1);
        return part;
    };
    // E.g. "Active?Flag?B?No?Yes" gives showName "Active", field Flag, type Boolean, falseText
    // "No" and trueText "Yes"; an unknown type letter leaves Other.
    QueryField f;
    f.showName = take();
    f.fieldName = take().trimmed();
    const QString type = take().trimmed().toUpper();
    if (type == QLatin1String("S")) f.type = QueryFieldType::Text;
    else if (type == QLatin1String("I")) f.type = QueryFieldType::Number;
    else if (type == QLatin1String("D")) f.type = QueryFieldType::Date;
    else if (type == QLatin1String("B")) f.type = QueryFieldType::Boolean;
    if (f.type == QueryFieldType::Boolean && more) {
        const QString texts = rest.trimmed();
        const int at = texts.indexOf(u'?');
        // Without a second "?" the texts stay "0" and "1".
        if (at >= 0) {
            f.falseText = texts.left(at);
            f.trueText = texts.mid(at + 1);
        }
    }
    return f;
}

QVector<QueryField> TKVQQuery::fields() const
{
    QVector<QueryField> out;
    // Blank lines are skipped, so input.field indexes the parsed list, not Field.
    for (const QString &line : Field)
        if (!line.trimmed().isEmpty()) out << QueryField::parse(line);
    return out;
}

QStringList TKVQQuery::comparisons(QueryFieldType type)
{
    // Kept in step with offered(): booleans get only = and <>, likes go only to text and other
    // fields, and In goes to all but dates and booleans.
    if (type == QueryFieldType::Boolean) return {QStringLiteral("= (等于)"), QStringLiteral("<> (不等于)")};
    QStringList list{QStringLiteral("= (等于)"), QStringLiteral("> (大于)"), QStringLiteral("< (小于)"),
                     QStringLiteral(">= (大于等于)"), QStringLiteral("<= (小于等于)"), QStringLiteral("<> (不等于)")};
    if (type == QueryFieldType::Other || type == QueryFieldType::Text)
        list << QStringLiteral("左Like (左边像)") << QStringLiteral("右Like (右边像)") << QStringLiteral("完全Like (像)");
    if (type != QueryFieldType::Date) list << QStringLiteral("In (在...中)");
    return list;
}

QStringList TKVQQuery::connectors()
{
    return {QStringLiteral("AND (并且)"), QStringLiteral("OR (或者)"), QStringLiteral("NOT (不)")};
}

QueryOperator TKVQQuery::operatorOf(const QString &comparison)
{
    for (const auto &o : kOperators)
        if (comparison == QString::fromUtf16(o.comparison)) return o.op;
    return QueryOperator::None;
}

QStringList TKVQQuery::booleanEntries(const QueryField &field)
{
    return {field.falseText, field.trueText};
}

QString TKVQQuery::add(QueryConditionInput &input)
{
    // Every check runs before anything changes, so a returned message leaves readable_, parts_ and
    // input as they were.
    const QVector<QueryField> list = fields();
    if (input.field < 0 || input.field >= list.size()) return QStringLiteral("请选择字段!");
    if (input.comparison.trimmed().isEmpty()) return QStringLiteral("请输入比较符!");
    const QueryField &f = list[input.field];
    const QueryOperator op = operatorOf(input.comparison);
    // A typed comparison outside the list cannot become a valid condition.
    if (!offered(f.type, op)) return QStringLiteral("请输入比较符!");
    // The field name is put into the SQL text, so it must pass isIdentifier; only values are
    // bound.
    if (!isIdentifier(f.fieldName)) return QStringLiteral("字段名[%1]不合法!").arg(f.fieldName);

    QueryConnector connector = QueryConnector::And;
    QString shownConnector = QStringLiteral("并且");
    // The connector text is matched by prefix; anything not starting with OR or NOT counts as AND.
    if (input.connector.startsWith(QLatin1String("OR"))) {
        connector = QueryConnector::Or;
        shownConnector = QStringLiteral("或者");
    } else if (input.connector.startsWith(QLatin1String("NOT"))) {
        connector = QueryConnector::Not;
        shownConnector = QStringLiteral("不");
    }

    const bool isNumber = f.type == QueryFieldType::Number;
    // Number values are shown without quotes and all others inside single quotes.
    const QString q = isNumber ? QString() : QStringLiteral("'");
    Part part;
    part.open = input.open;
    part.close = input.close;
    part.connector = connector;
    QString shownValue;

    // An empty number entry counts as 0; a valid entry is written back trimmed.
    if (isNumber && op != QueryOperator::In) {
        QString entry = input.value.trimmed();
        if (entry.isEmpty()) entry = QStringLiteral("0");
        const auto n = number(entry);
        if (!n) return QStringLiteral("不合法的值!");
        input.value = entry;
    } else if (isNumber) {
        // E.g. ",1,2," becomes "1,2"; an empty item inside, as in "1,,2", is not a number and
        // rejects the input.
        QString entry = input.value.trimmed();
        while (entry.startsWith(u',')) entry.remove(0, 1);
        while (entry.endsWith(u',')) entry.chop(1);
        if (entry.isEmpty()) entry = QStringLiteral("0");
        for (const QString &item : entry.split(u','))
            if (!number(item)) return QStringLiteral("不合法的值!");
        input.value = entry;
    }

    const QString raw = input.value.trimmed();
    QString e = raw;
    // Doubled quotes only affect the readable line; the SQL gets raw through params.
    e.replace(u'\'', QStringLiteral("''"));
    switch (f.type) {
    case QueryFieldType::Other:
    case QueryFieldType::Text:
    case QueryFieldType::Number: {
        if (op == QueryOperator::In) {
            QString inner = e;
            inner.replace(u',', q + u',' + q);
            shownValue = u'(' + q + inner + q + u')';
            const QStringList items = raw.split(u',');
            // Numbers bind one value per item; text items compare through lower() on both sides.
            if (isNumber) {
                part.expression = QStringLiteral("%1 in (%2)").arg(f.fieldName, placeholders(items.size(), QStringLiteral("?")));
                for (const QString &item : items) part.params << number(item)->toVariant();
            } else {
                part.expression = QStringLiteral("lower(%1) in (%2)").arg(f.fieldName, placeholders(items.size(), QStringLiteral("lower(?)")));
                for (const QString &item : items) part.params << item;
            }
        } else if (isLike(op)) {
            shownValue = q + e + q;
            const QString escaped = SqlDialect::escapeLike(raw);
            // The pattern is bound with the escape '\\' clause below; for plain "ab", left like
            // binds "ab%", right like binds "%ab" and like binds "%ab%".
            const QString pattern = op == QueryOperator::LeftLike ? escaped + u'%'
                : op == QueryOperator::RightLike                  ? u'%' + escaped
                                                                  : u'%' + escaped + u'%';
            part.expression = QStringLiteral("lower(%1) like lower(?) escape '\\'").arg(f.fieldName);
            part.params << pattern;
        } else {
            shownValue = q + e + q;
            if (isNumber) {
                part.expression = QStringLiteral("%1 %2 ?").arg(f.fieldName, sqlOperator(op));
                part.params << number(raw)->toVariant();
            } else if (op == QueryOperator::Equal || op == QueryOperator::NotEqual) {
                // Codes and names compare without regard to letter case on both backends.
                part.expression = QStringLiteral("lower(%1) %2 lower(?)").arg(f.fieldName, sqlOperator(op));
                part.params << raw;
            } else {
                // Ordering comparisons on text compare the column directly, without lower().
                part.expression = QStringLiteral("%1 %2 ?").arg(f.fieldName, sqlOperator(op));
                part.params << raw;
            }
        }
        break;
    }
    case QueryFieldType::Date: {
        // An invalid or unset date falls back to today.
        const QDate d = input.date.isValid() ? input.date : QDate::currentDate();
        shownValue = QStringLiteral("%1年%2月%3日")
                         .arg(d.year(), 4, 10, QLatin1Char('0'))
                         .arg(d.month(), 2, 10, QLatin1Char('0'))
                         .arg(d.day(), 2, 10, QLatin1Char('0'));
        // A date means the whole day: [d, d + 1 day).
        const QDate next = d.addDays(1);
        switch (op) {
        case QueryOperator::Equal:
            part.expression = QStringLiteral("(%1 >= ? and %1 < ?)").arg(f.fieldName);
            part.params << d << next;
            break;
        case QueryOperator::NotEqual:
            part.expression = QStringLiteral("(%1 < ? or %1 >= ?)").arg(f.fieldName);
            part.params << d << next;
            break;
        case QueryOperator::Less: part.expression = QStringLiteral("%1 < ?").arg(f.fieldName); part.params << d; break;
        // <= d becomes < d + 1 day and > d becomes >= d + 1 day, so times during d count as part
        // of d; the default branch serves >=.
        case QueryOperator::LessEqual: part.expression = QStringLiteral("%1 < ?").arg(f.fieldName); part.params << next; break;
        case QueryOperator::Greater: part.expression = QStringLiteral("%1 >= ?").arg(f.fieldName); part.params << next; break;
        default: part.expression = QStringLiteral("%1 >= ?").arg(f.fieldName); part.params << d; break;
        }
        break;
    }
    case QueryFieldType::Boolean: {
        // Any index other than 1 counts as 0, and the index itself is the bound value.
        const int index = input.booleanIndex == 1 ? 1 : 0;
        shownValue = q + (index ? f.trueText : f.falseText) + q;
        part.expression = QStringLiteral("%1 %2 ?").arg(f.fieldName, sqlOperator(op));
        part.params << index;
        break;
    }
    }

    const QString left = input.open ? QStringLiteral("(") : QString();
    const QString right = input.close ? QStringLiteral(")") : QString();
    // Each line ends with its own connector word, although build() ignores the connector of the
    // last part.
    readable_ << left + u' ' + f.showName + u' ' + shownOperator(op) + u' ' + shownValue + u' ' + right + u' '
            + shownConnector + u' ';
    parts_ << part;
    // Clearing the ticks keeps the next condition from reusing this one's parentheses.
    input.open = false;
    input.close = false;
    return {};
}

void TKVQQuery::clear()
{
    readable_.clear();
    parts_.clear();
}

QString TKVQQuery::build()
{
    QString condition;
    QVariantList params;
    int depth = 0;
    for (int i = 0; i < parts_.size(); ++i) {
        const Part &p = parts_[i];
        if (i > 0) {
            // A part's connector joins it to the next part, so NOT on A before B gives "A and not
            // B"; the last part's connector is never used.
            switch (parts_[i - 1].connector) {
            case QueryConnector::And: condition += QStringLiteral(" and "); break;
            case QueryConnector::Or: condition += QStringLiteral(" or "); break;
            case QueryConnector::Not: condition += QStringLiteral(" and not "); break;
            }
        }
        if (p.open) {
            condition += u'(';
            ++depth;
        }
        condition += p.expression;
        params += p.params;
        if (p.close) {
            condition += u')';
            // A close before its open fails at once, and leftover opens fail after the loop;
            // QueryTerm is then left unchanged.
            if (--depth < 0) return QStringLiteral("查询条件的括号不配对!");
        }
    }
    if (depth != 0) return QStringLiteral("查询条件的括号不配对!");

    if (DateBetween) {
        const int at = DateFieldValue.indexOf(u'?');
        // The field name is whatever follows the first "?" in DateFieldValue.
        const QString dateField = at < 0 ? QString() : DateFieldValue.mid(at + 1).trimmed();
        if (DateFieldValue.trimmed().isEmpty() || dateField.isEmpty()) return QStringLiteral("没有设定日期字段的值!");
        if (!isIdentifier(dateField)) return QStringLiteral("字段名[%1]不合法!").arg(dateField);
        // Swapped dates are put in order, and the range covers whole days: [from, to + 1 day).
        const QDate from = qMin(DateStart, DateEnd);
        const QDate to = qMax(DateStart, DateEnd);
        QString range = QStringLiteral("(%1 >= ? and %1 < ?)").arg(dateField);
        QVariantList rangeParams{from, to.addDays(1)};
        if (!condition.isEmpty()) {
            range += QStringLiteral(" and (") + condition + u')';
            // The range values come first in params, matching the order of the placeholders in the
            // text.
            rangeParams += params;
        }
        condition = range;
        params = rangeParams;
    }
    // QryWhere becomes the word that where() puts in front.
    QueryTerm = QueryClause{condition, params, QryWhere};
    return {};
}

} // namespace storeroom
