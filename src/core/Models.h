#pragma once

#include "JsonPath.h"
#include "VocabularyEntry.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

class JsonWriter;

// The records of the user's library. Plain values with public fields,
// compared field by field (texts by canonical equivalence). Each has the JSON
// form the library file stores: writeJson and toJson throw an EncodingError for
// a value that cannot be written, fromJson a DecodingError for a value that is
// not exactly in the stored form; the path names the value in those errors.

// One saved dictation.
struct TranscriptRecord {
    QUuid id = QUuid::createUuid();
    // When the dictation was saved. Time comes from the caller's clock, so
    // there is no default: a record without a valid date cannot be saved.
    QDateTime createdAt;
    // The cleaned text as saved and pasted.
    QString text;
    // Length of the recording in seconds.
    double duration = 0;

    TranscriptRecord() = default;
    // Stores every value exactly as passed.
    TranscriptRecord(QUuid id, QDateTime createdAt, QString text, double duration);
    // A record with a new random id.
    TranscriptRecord(QDateTime createdAt, QString text, double duration);

    // The number of maximal runs of user-perceived characters that are not
    // white space (Unicode White_Space); punctuation does not separate.
    qsizetype wordCount() const;

    // {"createdAt": "2025-03-14T09:26:53Z", "duration": 1.5, "id": "...", "text": "..."}
    void writeJson(JsonWriter& writer, const JsonPath& path = JsonPath(QLatin1String("record"))) const;
    QJsonObject toJson() const;
    static TranscriptRecord fromJson(const QJsonValue& value, const JsonPath& path = JsonPath(QLatin1String("record")));

    friend bool operator==(const TranscriptRecord& a, const TranscriptRecord& b);
};

// One text expansion: a dictation equal to the trigger becomes the content.
// Both texts are stored exactly as given.
struct Snippet {
    QUuid id = QUuid::createUuid();
    QString trigger;
    QString content;

    Snippet() = default;
    Snippet(QUuid id, QString trigger, QString content);
    // A snippet with a new random id.
    Snippet(QString trigger, QString content);

    // {"content": "...", "id": "...", "trigger": "..."}
    void writeJson(JsonWriter& writer) const;
    QJsonObject toJson() const;
    static Snippet fromJson(const QJsonValue& value, const JsonPath& path = JsonPath(QLatin1String("snippet")));

    friend bool operator==(const Snippet& a, const Snippet& b);
};

// The user's settings; a default-made value has the defaults.
struct AppSettings {
    // Locale identifier of the speech recognition; any text is accepted.
    QString languageIdentifier = QStringLiteral("en-AU");
    // Paste dictations started by a button or menu item too (hold-to-talk
    // dictations are always pasted).
    bool autoPaste = false;
    bool removeFillers = true;
    bool smartPunctuation = true;

    // {"autoPaste": false, "languageIdentifier": "en-AU", "removeFillers": true, "smartPunctuation": true}
    void writeJson(JsonWriter& writer) const;
    QJsonObject toJson() const;
    static AppSettings fromJson(const QJsonValue& value, const JsonPath& path = JsonPath(QLatin1String("settings")));

    friend bool operator==(const AppSettings& a, const AppSettings& b);
};

// The whole library as one value: the content of the library file.
struct AppSnapshot {
    // The version the library writes; files of version 1 are read as well.
    static constexpr qint64 currentSchemaVersion = 2;

    qint64 schemaVersion = currentSchemaVersion;
    // Newest first.
    QList<TranscriptRecord> history;
    QList<VocabularyEntry> vocabulary;
    QList<Snippet> snippets;
    QString scratchpad;
    AppSettings settings;
    // The recovery folders (named by these UUIDs) whose audio was kept for
    // a record that the user has since deleted: their text is not recovered
    // again, whatever notes the folders hold. Written only when not empty.
    QList<QUuid> deletedRecordingFolders;

    // The library of a first start: version 2, everything empty, default settings.
    AppSnapshot() = default;
    AppSnapshot(QList<TranscriptRecord> history, QList<VocabularyEntry> vocabulary, QList<Snippet> snippets,
        QString scratchpad, AppSettings settings, qint64 schemaVersion = currentSchemaVersion);

    // {"deletedRecordingFolders": [...] (when not empty), "history": [...],
    //  "schemaVersion": 2, "scratchpad": "...", "settings": {...},
    //  "snippets": [...], "vocabulary": [...]}
    void writeJson(JsonWriter& writer) const;
    QJsonObject toJson() const;
    // Reads the top-level object strictly; keys it does not know are ignored.
    // Does not check the version or upgrade anything (the repository does).
    static AppSnapshot fromJson(const QJsonObject& object);

    friend bool operator==(const AppSnapshot& a, const AppSnapshot& b);
};
