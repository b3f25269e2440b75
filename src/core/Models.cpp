#include "Models.h"

#include "JsonFields.h"
#include "UnicodeText.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace {

template <typename T> QJsonArray arrayOf(const QList<T>& values, const QString& codingPath)
{
    QJsonArray array;
    for (qsizetype i = 0; i < values.size(); ++i) {
        if constexpr (std::is_same_v<T, VocabularyEntry>)
            array.append(values[i].toJson());
        else
            array.append(values[i].toJson(JsonFields::path(codingPath, i)));
    }
    return array;
}

template <typename T> QList<T> listOf(const QJsonObject& object, QLatin1String key, const QString& parentPath)
{
    const QJsonArray array = JsonFields::array(object, key, parentPath);
    const QString arrayPath = JsonFields::path(parentPath, key);
    QList<T> values;
    values.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i)
        values.append(T::fromJson(array.at(i), JsonFields::path(arrayPath, i)));
    return values;
}

} // namespace

TranscriptRecord::TranscriptRecord(QUuid id, QDateTime createdAt, QString text, double duration)
    : id(id)
    , createdAt(std::move(createdAt))
    , text(std::move(text))
    , duration(duration)
{
}

TranscriptRecord::TranscriptRecord(QDateTime createdAt, QString text, double duration)
    : TranscriptRecord(QUuid::createUuid(), std::move(createdAt), std::move(text), duration)
{
}

qsizetype TranscriptRecord::wordCount() const
{
    return UnicodeText::wordCount(text);
}

QJsonObject TranscriptRecord::toJson(const QString& codingPath) const
{
    return QJsonObject {
        { "createdAt"_L1, JsonFields::dateText(createdAt, JsonFields::path(codingPath, "createdAt"_L1)) },
        { "duration"_L1, JsonFields::finiteNumber(duration, JsonFields::path(codingPath, "duration"_L1)) },
        { "id"_L1, JsonFields::uuidText(id) },
        { "text"_L1, text },
    };
}

TranscriptRecord TranscriptRecord::fromJson(const QJsonValue& value, const QString& codingPath)
{
    const QJsonObject object = JsonFields::object(value, codingPath);
    return TranscriptRecord { JsonFields::uuid(object, "id"_L1, codingPath),
        JsonFields::date(object, "createdAt"_L1, codingPath), JsonFields::string(object, "text"_L1, codingPath),
        JsonFields::number(object, "duration"_L1, codingPath) };
}

bool operator==(const TranscriptRecord& a, const TranscriptRecord& b)
{
    return a.id == b.id && a.createdAt == b.createdAt && UnicodeText::textEqual(a.text, b.text)
        && a.duration == b.duration;
}

Snippet::Snippet(QUuid id, QString trigger, QString content)
    : id(id)
    , trigger(std::move(trigger))
    , content(std::move(content))
{
}

Snippet::Snippet(QString trigger, QString content)
    : Snippet(QUuid::createUuid(), std::move(trigger), std::move(content))
{
}

QJsonObject Snippet::toJson(const QString&) const
{
    return QJsonObject {
        { "content"_L1, content },
        { "id"_L1, JsonFields::uuidText(id) },
        { "trigger"_L1, trigger },
    };
}

Snippet Snippet::fromJson(const QJsonValue& value, const QString& codingPath)
{
    const QJsonObject object = JsonFields::object(value, codingPath);
    return Snippet { JsonFields::uuid(object, "id"_L1, codingPath),
        JsonFields::string(object, "trigger"_L1, codingPath), JsonFields::string(object, "content"_L1, codingPath) };
}

bool operator==(const Snippet& a, const Snippet& b)
{
    return a.id == b.id && UnicodeText::textEqual(a.trigger, b.trigger) && UnicodeText::textEqual(a.content, b.content);
}

QJsonObject AppSettings::toJson() const
{
    return QJsonObject {
        { "autoPaste"_L1, autoPaste },
        { "languageIdentifier"_L1, languageIdentifier },
        { "removeFillers"_L1, removeFillers },
        { "smartPunctuation"_L1, smartPunctuation },
    };
}

AppSettings AppSettings::fromJson(const QJsonValue& value, const QString& codingPath)
{
    const QJsonObject object = JsonFields::object(value, codingPath);
    AppSettings settings;
    settings.autoPaste = JsonFields::boolean(object, "autoPaste"_L1, codingPath);
    settings.languageIdentifier = JsonFields::string(object, "languageIdentifier"_L1, codingPath);
    settings.removeFillers = JsonFields::boolean(object, "removeFillers"_L1, codingPath);
    settings.smartPunctuation = JsonFields::boolean(object, "smartPunctuation"_L1, codingPath);
    return settings;
}

bool operator==(const AppSettings& a, const AppSettings& b)
{
    return UnicodeText::textEqual(a.languageIdentifier, b.languageIdentifier) && a.autoPaste == b.autoPaste
        && a.removeFillers == b.removeFillers && a.smartPunctuation == b.smartPunctuation;
}

AppSnapshot::AppSnapshot(QList<TranscriptRecord> history, QList<VocabularyEntry> vocabulary, QList<Snippet> snippets,
    QString scratchpad, AppSettings settings, qint64 schemaVersion)
    : schemaVersion(schemaVersion)
    , history(std::move(history))
    , vocabulary(std::move(vocabulary))
    , snippets(std::move(snippets))
    , scratchpad(std::move(scratchpad))
    , settings(std::move(settings))
{
}

QJsonObject AppSnapshot::toJson() const
{
    return QJsonObject {
        { "history"_L1, arrayOf(history, u"history"_s) },
        { "schemaVersion"_L1, schemaVersion },
        { "scratchpad"_L1, scratchpad },
        { "settings"_L1, settings.toJson() },
        { "snippets"_L1, arrayOf(snippets, u"snippets"_s) },
        { "vocabulary"_L1, arrayOf(vocabulary, u"vocabulary"_s) },
    };
}

AppSnapshot AppSnapshot::fromJson(const QJsonObject& object)
{
    const QString root;
    // Braced, so the values are read in this order.
    return AppSnapshot { listOf<TranscriptRecord>(object, "history"_L1, root),
        listOf<VocabularyEntry>(object, "vocabulary"_L1, root), listOf<Snippet>(object, "snippets"_L1, root),
        JsonFields::string(object, "scratchpad"_L1, root),
        AppSettings::fromJson(JsonFields::required(object, "settings"_L1, root), u"settings"_s),
        JsonFields::integer(object, "schemaVersion"_L1, root) };
}

bool operator==(const AppSnapshot& a, const AppSnapshot& b)
{
    return a.schemaVersion == b.schemaVersion && a.history == b.history && a.vocabulary == b.vocabulary
        && a.snippets == b.snippets && UnicodeText::textEqual(a.scratchpad, b.scratchpad) && a.settings == b.settings;
}
