#pragma once

#include "JsonPath.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>
#include <optional>

// Strict reading and exact writing of the values in the library file. A
// reader answers the value of a required key or throws a DecodingError that
// names the key's path: a missing key, a null and a value of another JSON type
// all fail, and no default is ever read in their place. Identifiers and dates
// are checked against the exact forms the library writes before Qt's more
// lenient parsers see them.
namespace JsonFields {

QJsonObject object(const QJsonValue& value, const JsonPath& path);
QString string(const QJsonValue& value, const JsonPath& path);
QUuid uuid(const QJsonValue& value, const JsonPath& path);

// The value under `key`; throws when it is missing or null.
QJsonValue required(const QJsonObject& object, QLatin1String key, const JsonPath& parent);
QJsonArray array(const QJsonObject& object, QLatin1String key, const JsonPath& parent);
QString string(const QJsonObject& object, QLatin1String key, const JsonPath& parent);
bool boolean(const QJsonObject& object, QLatin1String key, const JsonPath& parent);
double number(const QJsonObject& object, QLatin1String key, const JsonPath& parent);
// A JSON number whose value is a whole number that fits 64 bits.
qint64 integer(const QJsonObject& object, QLatin1String key, const JsonPath& parent);
QUuid uuid(const QJsonObject& object, QLatin1String key, const JsonPath& parent);
QDateTime date(const QJsonObject& object, QLatin1String key, const JsonPath& parent);

// The 36-character form, 8-4-4-4-12 hexadecimal digits (either case);
// nothing for any other text (braces, missing hyphens, other lengths).
std::optional<QUuid> parseUuid(QStringView text);
// The written form, in upper case.
QString uuidText(const QUuid& id);

// An internet date and time (RFC 3339) without a fraction of a second:
// "2025-03-14T09:26:53Z", or with an offset "+01:00"; nothing otherwise.
std::optional<QDateTime> parseDate(QStringView text);
// The written form: UTC, whole seconds (the fraction is cut), zone "Z".
// Throws an EncodingError for a date that cannot be written so.
QString dateText(const QDateTime& date, const JsonPath& path);
// Throws an EncodingError unless `value` is finite.
double finiteNumber(double value, const JsonPath& path);

} // namespace JsonFields
