#pragma once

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
class JsonFields {
public:
    JsonFields() = delete;

    // Paths for error messages: "history", "history[2]", "history[2].duration".
    static QString path(const QString& parent, QLatin1String key);
    static QString path(const QString& parent, qsizetype index);

    static QJsonObject object(const QJsonValue& value, const QString& path);
    // The value under `key`; throws when it is missing or null.
    static QJsonValue required(const QJsonObject& object, QLatin1String key, const QString& parentPath);

    static QJsonObject object(const QJsonObject& object, QLatin1String key, const QString& parentPath);
    static QJsonArray array(const QJsonObject& object, QLatin1String key, const QString& parentPath);
    static QString string(const QJsonObject& object, QLatin1String key, const QString& parentPath);
    static QString string(const QJsonValue& value, const QString& path);
    static bool boolean(const QJsonObject& object, QLatin1String key, const QString& parentPath);
    static double number(const QJsonObject& object, QLatin1String key, const QString& parentPath);
    // A JSON number whose value is a whole number that fits 64 bits.
    static qint64 integer(const QJsonObject& object, QLatin1String key, const QString& parentPath);
    static QUuid uuid(const QJsonObject& object, QLatin1String key, const QString& parentPath);
    static QDateTime date(const QJsonObject& object, QLatin1String key, const QString& parentPath);

    // The 36-character form, 8-4-4-4-12 hexadecimal digits (either case);
    // nothing for any other text (braces, missing hyphens, other lengths).
    static std::optional<QUuid> parseUuid(QStringView text);
    // The written form in upper case.
    static QString uuidText(const QUuid& id);

    // An internet date and time (RFC 3339) without a fraction of a second:
    // "2025-03-14T09:26:53Z", or with an offset "+01:00"; nothing otherwise.
    static std::optional<QDateTime> parseDate(QStringView text);
    // The written form: UTC, whole seconds (the fraction is cut), zone "Z".
    // Throws an EncodingError for a date that cannot be written so.
    static QString dateText(const QDateTime& date, const QString& path);
    // Throws an EncodingError unless `value` is finite.
    static double finiteNumber(double value, const QString& path);
};
