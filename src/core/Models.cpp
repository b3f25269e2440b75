/*
 * Gives each library record its JSON form and its equality. writeJson streams an object's keys in
 * alphabetical order into a JsonWriter, and toJson builds the QJsonObject from that same writer
 * through JsonWriter::objectOf, so both forms agree. fromJson reads each field through JsonFields,
 * handing down a JsonPath extended by key and index so that a failure names the exact value. The
 * equality operators compare texts with UnicodeText::textEqual rather than QString's ==, and the
 * snapshot's comparison reaches them through its list comparisons.
 */
#include "Models.h"

#include "JsonFields.h"
#include "JsonWriter.h"
#include "UnicodeText.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace {

// Reads the array under `key` and parses element i with T::fromJson at path
// parent.key(key).index(i); the first element that fails stops the whole read, because its
// exception leaves the loop.
template <typename T> QList<T> listOf(const QJsonObject& object, QLatin1String key, const JsonPath& parent)
{
    const QJsonArray array = JsonFields::array(object, key, parent);
    const JsonPath arrayPath = parent.key(key);
    QList<T> values;
    values.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i)
        values.append(T::fromJson(array.at(i), arrayPath.index(i)));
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

// Delegates so that the id comes from QUuid::createUuid, the same as the default member
// initializer.
TranscriptRecord::TranscriptRecord(QDateTime createdAt, QString text, double duration)
    : TranscriptRecord(QUuid::createUuid(), std::move(createdAt), std::move(text), duration)
{
}

qsizetype TranscriptRecord::wordCount() const
{
    return UnicodeText::wordCount(text);
}

// Keys go in alphabetical order. The date and the duration are the only fields passed through a
// checking JsonFields call here, so only they receive the record's path extended by their key.
void TranscriptRecord::writeJson(JsonWriter& writer, const JsonPath& path) const
{
    writer.beginObject();
    writer.key("createdAt"_L1);
    writer.string(JsonFields::dateText(createdAt, path.key("createdAt"_L1)));
    writer.key("duration"_L1);
    writer.number(JsonFields::finiteNumber(duration, path.key("duration"_L1)));
    writer.key("id"_L1);
    writer.string(JsonFields::uuidText(id));
    writer.key("text"_L1);
    writer.string(text);
    writer.endObject();
}

QJsonObject TranscriptRecord::toJson() const
{
    return JsonWriter::objectOf(*this);
}

// JsonFields::object refuses a value that is not an object before any field is read; the braced
// list reads id, createdAt, text and duration in that order, so the first bad one among them is
// the one reported.
TranscriptRecord TranscriptRecord::fromJson(const QJsonValue& value, const JsonPath& path)
{
    const QJsonObject object = JsonFields::object(value, path);
    return TranscriptRecord { JsonFields::uuid(object, "id"_L1, path), JsonFields::date(object, "createdAt"_L1, path),
        JsonFields::string(object, "text"_L1, path), JsonFields::number(object, "duration"_L1, path) };
}

// Text equality is canonical: a precomposed é and an e followed by a combining acute accent count
// as equal. The duration is compared exactly.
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

// Takes no path, unlike the record: none of its fields goes through a checking JsonFields call
// here.
void Snippet::writeJson(JsonWriter& writer) const
{
    writer.beginObject();
    writer.key("content"_L1);
    writer.string(content);
    writer.key("id"_L1);
    writer.string(JsonFields::uuidText(id));
    writer.key("trigger"_L1);
    writer.string(trigger);
    writer.endObject();
}

QJsonObject Snippet::toJson() const
{
    return JsonWriter::objectOf(*this);
}

Snippet Snippet::fromJson(const QJsonValue& value, const JsonPath& path)
{
    const QJsonObject object = JsonFields::object(value, path);
    return Snippet { JsonFields::uuid(object, "id"_L1, path), JsonFields::string(object, "trigger"_L1, path),
        JsonFields::string(object, "content"_L1, path) };
}

bool operator==(const Snippet& a, const Snippet& b)
{
    return a.id == b.id && UnicodeText::textEqual(a.trigger, b.trigger) && UnicodeText::textEqual(a.content, b.content);
}

void AppSettings::writeJson(JsonWriter& writer) const
{
    writer.beginObject();
    writer.key("autoPaste"_L1);
    writer.boolean(autoPaste);
    writer.key("languageIdentifier"_L1);
    writer.string(languageIdentifier);
    writer.key("removeFillers"_L1);
    writer.boolean(removeFillers);
    writer.key("smartPunctuation"_L1);
    writer.boolean(smartPunctuation);
    writer.endObject();
}

QJsonObject AppSettings::toJson() const
{
    return JsonWriter::objectOf(*this);
}

// Each of the four fields is assigned from the object, so none of the defaults of the default-made
// value remains after a successful read.
AppSettings AppSettings::fromJson(const QJsonValue& value, const JsonPath& path)
{
    const QJsonObject object = JsonFields::object(value, path);
    AppSettings settings;
    settings.autoPaste = JsonFields::boolean(object, "autoPaste"_L1, path);
    settings.languageIdentifier = JsonFields::string(object, "languageIdentifier"_L1, path);
    settings.removeFillers = JsonFields::boolean(object, "removeFillers"_L1, path);
    settings.smartPunctuation = JsonFields::boolean(object, "smartPunctuation"_L1, path);
    return settings;
}

bool operator==(const AppSettings& a, const AppSettings& b)
{
    return UnicodeText::textEqual(a.languageIdentifier, b.languageIdentifier) && a.autoPaste == b.autoPaste
        && a.removeFillers == b.removeFillers && a.smartPunctuation == b.smartPunctuation;
}

// deletedRecordingFolders is not a parameter and starts empty; fromJson fills it afterwards.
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

void AppSnapshot::writeJson(JsonWriter& writer) const
{
    const JsonPath historyPath("history"_L1);
    writer.beginObject();
    // Omitted when empty, and fromJson treats its absence as an empty list, so both cases read
    // back the same.
    if (!deletedRecordingFolders.isEmpty()) {
        writer.key("deletedRecordingFolders"_L1);
        writer.beginArray();
        for (const QUuid& folder : deletedRecordingFolders)
            writer.string(JsonFields::uuidText(folder));
        writer.endArray();
    }
    writer.key("history"_L1);
    writer.beginArray();
    // Records get indexed paths for their errors; settings, snippets and vocabulary are written
    // without one.
    for (qsizetype i = 0; i < history.size(); ++i)
        history[i].writeJson(writer, historyPath.index(i));
    writer.endArray();
    writer.key("schemaVersion"_L1);
    writer.integer(schemaVersion);
    writer.key("scratchpad"_L1);
    writer.string(scratchpad);
    writer.key("settings"_L1);
    settings.writeJson(writer);
    writer.key("snippets"_L1);
    writer.beginArray();
    for (const Snippet& snippet : snippets)
        snippet.writeJson(writer);
    writer.endArray();
    writer.key("vocabulary"_L1);
    writer.beginArray();
    for (const VocabularyEntry& entry : vocabulary)
        entry.writeJson(writer);
    writer.endArray();
    writer.endObject();
}

QJsonObject AppSnapshot::toJson() const
{
    return JsonWriter::objectOf(*this);
}

AppSnapshot AppSnapshot::fromJson(const QJsonObject& object)
{
    // Reading in a fixed order means a file with several bad fields always reports the same one:
    // history before vocabulary, snippets, scratchpad, settings and schemaVersion.
    const JsonPath root;
    // Braced, so the values are read in this order.
    AppSnapshot snapshot { listOf<TranscriptRecord>(object, "history"_L1, root),
        listOf<VocabularyEntry>(object, "vocabulary"_L1, root), listOf<Snippet>(object, "snippets"_L1, root),
        JsonFields::string(object, "scratchpad"_L1, root),
        AppSettings::fromJson(JsonFields::required(object, "settings"_L1, root), root.key("settings"_L1)),
        JsonFields::integer(object, "schemaVersion"_L1, root) };
    // The key is optional; when present it must be an array whose every element is a UUID, each
    // checked at its own indexed path.
    if (object.contains("deletedRecordingFolders"_L1)) {
        const QJsonArray folders = JsonFields::array(object, "deletedRecordingFolders"_L1, root);
        const JsonPath foldersPath = root.key("deletedRecordingFolders"_L1);
        for (qsizetype i = 0; i < folders.size(); ++i)
            snapshot.deletedRecordingFolders.append(JsonFields::uuid(folders.at(i), foldersPath.index(i)));
    }
    return snapshot;
}

// The list comparisons call the element operators, so canonical text equality reaches every record
// and snippet; order matters, so the same records in another order differ.
bool operator==(const AppSnapshot& a, const AppSnapshot& b)
{
    return a.schemaVersion == b.schemaVersion && a.history == b.history && a.vocabulary == b.vocabulary
        && a.snippets == b.snippets && UnicodeText::textEqual(a.scratchpad, b.scratchpad) && a.settings == b.settings
        && a.deletedRecordingFolders == b.deletedRecordingFolders;
}
