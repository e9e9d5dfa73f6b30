/*
 * Turns raw values from the database or editors into one canonical QVariant per field type, and
 * formats such canonical values for display. normalize returns null for null, invalid or blank
 * non-text input and still reports success; it sets *ok false only when the input cannot be
 * converted. displayText expects normalize's output, and it renders flags with the same words
 * normalize accepts back, so a flag's displayed text parses back to the same value.
 */
#include "DataSetField.h"

#include "Database.h"
#include "Decimal.h"

namespace storeroom {

QVariant DataSetField::normalize(const QVariant &value, bool *ok) const
{
    if (ok) *ok = true;
    if (!value.isValid() || value.isNull()) return {};
    const bool isText = value.typeId() == QMetaType::QString;
    // Text is trimmed only for parsing and blank checks; the Text case below returns the untrimmed
    // original.
    const QString text = isText ? value.toString().trimmed() : QString();
    if (type != FieldType::Text && isText && text.isEmpty()) return {};
    const auto fail = [ok]() -> QVariant {
        if (ok) *ok = false;
        return {};
    };
    switch (type) {
    case FieldType::Text:
        return value.toString();
    case FieldType::Integer: {
        // A Decimal is rounded to 0 places and converted through double.
        if (value.userType() == qMetaTypeId<Decimal>()) return qlonglong(value.value<Decimal>().rounded(0).toDouble());
        bool good = false;
        const qlonglong n = isText ? text.toLongLong(&good) : value.toLongLong(&good);
        if (!good) {
            // SQLite may hand back 3.0 for an integer column.
            const double d = isText ? text.toDouble(&good) : value.toDouble(&good);
            // Only whole doubles pass: "3.0" gives 3, while "3.5" fails.
            if (!good || d != double(qlonglong(d))) return fail();
            return qlonglong(d);
        }
        return n;
    }
    case FieldType::Decimal: {
        Decimal d;
        if (value.userType() == qMetaTypeId<Decimal>()) {
            d = value.value<Decimal>();
        } else if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
            d = Decimal::fromDouble(value.toDouble());
        } else if (value.typeId() == QMetaType::Bool) {
            d = Decimal(value.toBool() ? 1 : 0);
        } else {
            bool good = false;
            d = Decimal::fromString(isText ? QStringView(text) : QStringView(value.toString()), &good);
            if (!good) return fail();
        }
        // Every path is rounded to the field's scale, so a scale of 2 turns 1.005 from any source
        // into a two-place value.
        return QVariant::fromValue(d.rounded(scale));
    }
    case FieldType::DateTime: {
        // A plain date becomes midnight of that day.
        if (value.typeId() == QMetaType::QDate) return value.toDate().startOfDay();
        const QDateTime dt = variantToDateTime(value);
        if (!dt.isValid()) return fail();
        return dt;
    }
    case FieldType::Flag: {
        if (value.typeId() == QMetaType::Bool) return value.toBool();
        if (isText) {
            const QString t = text.toLower();
            if (t == QLatin1String("true") || t == QLatin1String("是")) return true;
            if (t == QLatin1String("false") || t == QLatin1String("否")) return false;
        }
        bool good = false;
        // Any other text or value must parse as an integer, and non-zero means true: "2" gives
        // true, while "yes" fails.
        const qlonglong n = isText ? text.toLongLong(&good) : value.toLongLong(&good);
        if (!good) return fail();
        return n != 0;
    }
    }
    // Reached only for a type outside the cases above, and the input is passed through unchanged.
    return value;
}

QString DataSetField::displayText(const QVariant &normalized) const
{
    if (!normalized.isValid() || normalized.isNull()) return {};
    switch (type) {
    case FieldType::Decimal:
        return normalized.value<Decimal>().toString(shownDecimals());
    case FieldType::DateTime: {
        const QDateTime dt = normalized.toDateTime();
        // A value at exactly midnight shows only its date part, which matches what a QDate input
        // normalizes to.
        if (dt.time() == QTime(0, 0)) return dt.toString(QStringLiteral("yyyy-MM-dd"));
        return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case FieldType::Flag:
        return normalized.toBool() ? QStringLiteral("是") : QStringLiteral("否");
    default:
        return normalized.toString();
    }
}

} // namespace storeroom
