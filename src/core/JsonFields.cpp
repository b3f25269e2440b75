/*
 * Turns entries of a parsed QJsonObject into typed values, or throws a DecodingError carrying the
 * JsonPath of the failing value, and formats dates and numbers for writing, or throws an
 * EncodingError. Every keyed reader calls required first, so a missing key or a null is caught
 * before the JSON type is checked. The UUID and date readers then read a string and pass it to
 * parseUuid or parseDate, which check the exact written form and answer nothing rather than
 * throwing, leaving the message to their callers.
 */
#include "JsonFields.h"

#include "DecodingError.h"
#include "EncodingError.h"

#include <cmath>
#include <cstdio>

namespace {

// The message that follows the path, such as "is not an array".
QString typeProblem(const char* expected)
{
    return QStringLiteral("is not %1").arg(QLatin1String(expected));
}

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// The decimal number in text[from, from + count), or -1 when a character is not an ASCII digit.
int digits(QStringView text, qsizetype from, qsizetype count)
{
    // Callers read at most four characters, so the value stays below 10000 and cannot overflow an
    // int.
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t u = text[i].unicode();
        if (u < '0' || u > '9')
            return -1;
        value = value * 10 + (u - '0');
    }
    return value;
}

} // namespace

QJsonObject JsonFields::object(const QJsonValue& value, const JsonPath& path)
{
    // An undefined value, which Qt answers for an absent key or index, is reported the same way as
    // a JSON null.
    if (value.isNull() || value.isUndefined())
        throw DecodingError(path.toString(), QStringLiteral("is null"));
    if (!value.isObject())
        throw DecodingError(path.toString(), typeProblem("an object"));
    return value.toObject();
}

QJsonValue JsonFields::required(const QJsonObject& object, QLatin1String key, const JsonPath& parent)
{
    const auto it = object.constFind(key);
    // Absent and null get separate messages; the child path is built only when one is thrown.
    if (it == object.constEnd())
        throw DecodingError(parent.key(key).toString(), QStringLiteral("is missing"));
    if (it->isNull())
        throw DecodingError(parent.key(key).toString(), QStringLiteral("is null"));
    return *it;
}

QJsonArray JsonFields::array(const QJsonObject& object, QLatin1String key, const JsonPath& parent)
{
    const QJsonValue value = required(object, key, parent);
    if (!value.isArray())
        throw DecodingError(parent.key(key).toString(), typeProblem("an array"));
    return value.toArray();
}

QString JsonFields::string(const QJsonObject& object, QLatin1String key, const JsonPath& parent)
{
    // The child path is passed on, so a wrong type is reported under "parent.key" rather than
    // under the parent.
    return string(required(object, key, parent), parent.key(key));
}

QString JsonFields::string(const QJsonValue& value, const JsonPath& path)
{
    if (value.isNull() || value.isUndefined())
        throw DecodingError(path.toString(), QStringLiteral("is null"));
    if (!value.isString())
        throw DecodingError(path.toString(), typeProblem("a string"));
    return value.toString();
}

bool JsonFields::boolean(const QJsonObject& object, QLatin1String key, const JsonPath& parent)
{
    const QJsonValue value = required(object, key, parent);
    if (!value.isBool())
        throw DecodingError(parent.key(key).toString(), typeProblem("true or false"));
    return value.toBool();
}

double JsonFields::number(const QJsonObject& object, QLatin1String key, const JsonPath& parent)
{
    const QJsonValue value = required(object, key, parent);
    // Qt has no separate integer type: every JSON number, whole or not, reports isDouble.
    if (!value.isDouble())
        throw DecodingError(parent.key(key).toString(), typeProblem("a number"));
    return value.toDouble();
}

qint64 JsonFields::integer(const QJsonObject& object, QLatin1String key, const JsonPath& parent)
{
    const QJsonValue value = required(object, key, parent);
    if (!value.isDouble())
        throw DecodingError(parent.key(key).toString(), typeProblem("a number"));
    // toInteger answers the default for a fraction or a value beyond 64 bits;
    // two different defaults tell such a value from one that equals a default.
    const qint64 a = value.toInteger(0);
    // Example: 3.5 gives 0 and 1, which differ, so it fails; 0 gives 0 and 0 and is accepted, and
    // 1 gives 1 and 1.
    const qint64 b = value.toInteger(1);
    if (a != b)
        throw DecodingError(parent.key(key).toString(), typeProblem("a whole number"));
    return a;
}

QUuid JsonFields::uuid(const QJsonValue& value, const JsonPath& path)
{
    // string runs first, so a number here fails as "is not a string" before the UUID form is
    // looked at.
    const std::optional<QUuid> id = parseUuid(string(value, path));
    if (!id)
        throw DecodingError(path.toString(), typeProblem("an identifier (UUID)"));
    return *id;
}

QUuid JsonFields::uuid(const QJsonObject& object, QLatin1String key, const JsonPath& parent)
{
    return uuid(required(object, key, parent), parent.key(key));
}

QDateTime JsonFields::date(const QJsonObject& object, QLatin1String key, const JsonPath& parent)
{
    // Only parseDate's exact form passes; a string in any other date format fails with the example
    // message.
    const QString text = string(object, key, parent);
    const std::optional<QDateTime> date = parseDate(text);
    if (!date)
        throw DecodingError(parent.key(key).toString(), typeProblem("a date and time such as 2025-03-14T09:26:53Z"));
    return *date;
}

std::optional<QUuid> JsonFields::parseUuid(QStringView text)
{
    // The exact-form check comes first because QUuid::fromString on its own also takes braced
    // text.
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < 36; ++i) {
        // Hyphens at 8, 13, 18 and 23 split the text into groups of 8, 4, 4, 4 and 12 hex digits.
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen ? text[i] != u'-' : hexValue(text[i]) < 0)
            return std::nullopt;
    }
    return QUuid::fromString(text);
}

QString JsonFields::uuidText(const QUuid& id)
{
    // Qt writes lower-case hex digits; the upper-case result still reads back through parseUuid,
    // which takes either case.
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QDateTime> JsonFields::parseDate(QStringView text)
{
    // yyyy-MM-ddTHH:mm:ss followed by Z or by +HH:MM / -HH:MM.
    if (text.size() != 20 && text.size() != 25)
        return std::nullopt;
    // The length alone picks the zone form: 20 is 19 characters of date and time plus Z, and 25 is
    // those 19 plus an offset such as +01:00.
    if (text[4] != u'-' || text[7] != u'-' || text[10] != u'T' || text[13] != u':' || text[16] != u':')
        return std::nullopt;
    // A non-digit gives -1 here; all six values are checked together further down.
    const int year = digits(text, 0, 4);
    const int month = digits(text, 5, 2);
    const int day = digits(text, 8, 2);
    const int hour = digits(text, 11, 2);
    const int minute = digits(text, 14, 2);
    const int second = digits(text, 17, 2);
    int offsetSeconds = 0;
    if (text.size() == 20) {
        if (text[19] != u'Z')
            return std::nullopt;
    } else {
        const QChar sign = text[19];
        const int offsetHours = digits(text, 20, 2);
        const int offsetMinutes = digits(text, 23, 2);
        if ((sign != u'+' && sign != u'-') || text[22] != u':' || offsetHours < 0 || offsetHours > 23
            || offsetMinutes < 0 || offsetMinutes > 59)
            return std::nullopt;
        // Example: "+01:30" gives (1 × 60 + 30) × 60 = 5400 seconds, and a minus sign makes it
        // -5400.
        offsetSeconds = (offsetHours * 60 + offsetMinutes) * 60 * (sign == u'-' ? -1 : 1);
    }
    // Month or day 0, hour 24, second 60 and days such as February 30 pass this test and are
    // refused below by QDate or QTime validity.
    if (year < 1 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    // Subtracting the offset gives UTC: 10:30:00+01:30 becomes 09:00:00Z, while
    // 0001-01-01T00:30:00+01:00 lands before year 1 and is refused by the check below.
    const QDateTime utc = QDateTime(date, time, Qt::UTC).addSecs(-offsetSeconds);
    // Only a date that the file can hold, as it is written in UTC: one that
    // loaded but could not be saved would stop every later save.
    if (utc.date().year() < 1 || utc.date().year() > 9999)
        return std::nullopt;
    return utc;
}

QString JsonFields::dateText(const QDateTime& date, const JsonPath& path)
{
    if (!date.isValid())
        throw EncodingError(path.toString(), QStringLiteral("is not a valid date"));
    // toUTC moves any zone or offset to UTC; the text written from it keeps only whole seconds.
    const QDateTime utc = date.toUTC();
    const QDate day = utc.date();
    const QTime time = utc.time();
    if (day.year() < 1 || day.year() > 9999)
        throw EncodingError(path.toString(), QStringLiteral("is outside the years 1 to 9999"));
    // With years 1 to 9999, %04d prints exactly four digits, so the text is always 20 characters
    // and fits the 24-byte buffer with its terminator.
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02dZ", day.year(), day.month(), day.day(),
        time.hour(), time.minute(), time.second());
    return QString::fromLatin1(buffer, 20);
}

double JsonFields::finiteNumber(double value, const JsonPath& path)
{
    // NaN and the infinities have no JSON form.
    if (!std::isfinite(value))
        throw EncodingError(path.toString(), QStringLiteral("is not a finite number"));
    return value;
}
