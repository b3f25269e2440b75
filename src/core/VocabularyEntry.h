#pragma once

#include "JsonPath.h"

#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QUuid>
#include <optional>

class JsonWriter;

// One entry of the user's dictionary: a preferred spelling and the spoken
// forms that the recogniser tends to produce for it.
//
// Invariant after construction and decoding: every alias is trimmed and not
// empty, no two aliases are equal ignoring case, and no alias equals `phrase`
// ignoring case (the phrase compared as stored, untrimmed).
class VocabularyEntry {
public:
    QUuid id;
    // The first spoken form, stored exactly as given (not trimmed).
    QString phrase;
    // The preferred spelling, stored exactly as given; may be empty.
    QString replacement;
    // Further spoken forms, normalised.
    QStringList aliases;

    VocabularyEntry() = default;
    // Stores id, phrase and replacement as given; normalises the aliases and
    // drops those equal to the phrase ignoring case.
    VocabularyEntry(QUuid id, QString phrase, QString replacement, QStringList aliases = {});

    // Trims every text, drops the blank ones and every text equal ignoring
    // case to an earlier one; keeps the first form of each and the order.
    static QStringList normalizedPhrases(const QStringList& phrases);

    // The replacement, or the phrase when the replacement is empty (a
    // replacement of spaces is not empty). Untrimmed.
    QString preferredText() const;
    // The normalised phrase followed by the aliases: what the clean-up replaces.
    QStringList matchingPhrases() const;
    // The first of this entry's matching phrases that another entry of `in`
    // (one with a different id) also matches, ignoring case; in this entry's form.
    std::optional<QString> conflictingPhrase(const QList<VocabularyEntry>& in) const;

    // The recogniser hints of a dictionary: every preferred text, then every
    // matching phrase, normalised.
    static QStringList recognitionHints(const QList<VocabularyEntry>& entries);
    // Merges entries whose preferred texts are equal into the first of them,
    // which keeps its id, replacement and position and gains the spoken forms.
    static QList<VocabularyEntry> consolidated(QList<VocabularyEntry> entries);

    // All four fields; texts compare by canonical equivalence.
    friend bool operator==(const VocabularyEntry& a, const VocabularyEntry& b);

    // {"aliases": [...], "id": "...", "phrase": "...", "replacement": "..."}
    void writeJson(JsonWriter& writer) const;
    QJsonObject toJson() const;
    // Reads the four values strictly ("aliases" may be missing or null) and
    // passes them through the normalising constructor. Throws DecodingError;
    // `path` names the entry in error messages.
    static VocabularyEntry fromJson(const QJsonValue& value, const JsonPath& path = JsonPath(QLatin1String("entry")));
};
