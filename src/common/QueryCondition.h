#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

namespace storeroom {

enum class QueryFieldType { Other = 0, Text = 1, Number = 2, Date = 3, Boolean = 4 };

// One offered field: "display name?field name?I|S|B|D[?false text?true text]".
struct QueryField {
    QString showName;
    QString fieldName;
    QueryFieldType type = QueryFieldType::Other;
    QString falseText = QStringLiteral("0");
    QString trueText = QStringLiteral("1");

    static QueryField parse(const QString &descriptor);
};

enum class QueryOperator { None, Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual, In, LeftLike, RightLike, Like };
enum class QueryConnector { And, Or, Not };

// What the operator entered for one condition.
struct QueryConditionInput {
    int field = -1;              // index into the fields; -1: none selected
    QString comparison;          // text of the comparison box, e.g. "= (等于)"
    QString value;               // value edit; number fields get the cleaned entry back
    QDate date;                  // date fields
    int booleanIndex = 0;        // boolean fields: 0 the false text, 1 the true text
    QString connector = QStringLiteral("AND (并且)");
    bool open = false;           // "(" ticked
    bool close = false;          // ")" ticked
};

// A condition for execution: SQL with "?" placeholders and the values to bind.
struct QueryClause {
    QString condition; // without the leading word; empty: no condition
    QVariantList params;
    QString whereWord = QStringLiteral("WHERE");
    bool isEmpty() const { return condition.isEmpty(); }
    // " WHERE <condition> " or empty.
    QString where() const { return isEmpty() ? QString() : u' ' + whereWord + u' ' + condition + u' '; }
};

// The condition builder behind the query dialog: collects conditions as
// readable Chinese lines and as a bound SQL condition. User values never
// become SQL text.
class TKVQQuery {
public:
    QStringList Field; // one descriptor per line
    QString QryFormCaption = QStringLiteral("查询");
    QString QryWhere = QStringLiteral("WHERE");
    bool DateBetween = false;
    QString DateFieldValue; // display name + "?" + field name
    QDate DateStart = QDate::currentDate();
    QDate DateEnd = QDate::currentDate();
    QueryClause QueryTerm; // clause of the last accepted build

    QVector<QueryField> fields() const;
    static QStringList comparisons(QueryFieldType type);
    static QStringList connectors();
    static QueryOperator operatorOf(const QString &comparison);
    // Boolean list entries of a field (its two texts, or "0" and "1").
    static QStringList booleanEntries(const QueryField &field);

    // Adds one condition. Returns an empty text on success, otherwise the
    // message to show ("请选择字段!", "请输入比较符!", "不合法的值!") and
    // nothing is added.
    QString add(QueryConditionInput &input);
    void clear();
    QStringList readableLines() const { return readable_; }
    QString readableText() const { return readable_.join(u'\n'); }
    int count() const { return parts_.size(); }

    // Builds the clause from the collected conditions (and the date range
    // when DateBetween). Returns an empty text and sets QueryTerm on success,
    // otherwise the message to show.
    QString build();

private:
    struct Part {
        bool open = false;
        bool close = false;
        QString expression;
        QVariantList params;
        QueryConnector connector = QueryConnector::And;
    };
    QStringList readable_;
    QVector<Part> parts_;
};

} // namespace storeroom
