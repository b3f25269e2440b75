/*
 * Builds, merges and serialises dictionary entries, keeping every spoken form normalised by
 * trimming and removing duplicates by their case-fold keys. The matching phrases feed the conflict
 * check and the recogniser hints. Consolidation also uses them: it merges entries whose preferred
 * texts are canonically equal. JSON decoding goes through the normalising constructor, so decoded
 * entries keep the same invariant.
 */
#include "VocabularyEntry.h"

#include "DecodingError.h"
#include "JsonFields.h"
#include "JsonWriter.h"
#include "UnicodeText.h"

#include <QHash>
#include <QJsonArray>
#include <QSet>
#include <algorithm>

using namespace Qt::StringLiterals;

VocabularyEntry::VocabularyEntry(QUuid id, QString phrase, QString replacement, QStringList aliases)
    : id(id)
    , phrase(std::move(phrase))
    , replacement(std::move(replacement))
{
    // Keyed on the phrase as stored: with the phrase " foo", an alias "Foo" is kept.
    const QString phraseKey = UnicodeText::caseFoldKey(this->phrase);
    for (QString& alias : normalizedPhrases(aliases)) {
        if (UnicodeText::caseFoldKey(alias) != phraseKey)
            this->aliases.append(std::move(alias));
    }
}

QStringList VocabularyEntry::normalizedPhrases(const QStringList& phrases)
{
    // Equal ignoring case is equality of fold keys, so one set of the keys
    // seen answers "some earlier text is equal ignoring case".
    QStringList result;
    QSet<QString> seen;
    for (const QString& text : phrases) {
        QString trimmed = UnicodeText::trimmed(text);
        if (trimmed.isEmpty())
            continue;
        // The first form wins: ["Foo", "foo"] gives ["Foo"].
        QString key = UnicodeText::caseFoldKey(trimmed);
        if (seen.contains(key))
            continue;
        seen.insert(std::move(key));
        result.append(std::move(trimmed));
    }
    return result;
}

QString VocabularyEntry::preferredText() const
{
    return replacement.isEmpty() ? phrase : replacement;
}

QStringList VocabularyEntry::matchingPhrases() const
{
    // The phrase is normalised here, so a blank phrase contributes nothing and a padded one is
    // trimmed.
    return normalizedPhrases(QStringList { phrase } + aliases);
}

std::optional<QString> VocabularyEntry::conflictingPhrase(const QList<VocabularyEntry>& in) const
{
    // Every entry with this id is skipped, this entry itself included when it is in `in`.
    QSet<QString> claimedByOthers;
    for (const VocabularyEntry& other : in) {
        if (other.id == id)
            continue;
        for (const QString& claimed : other.matchingPhrases())
            claimedByOthers.insert(UnicodeText::caseFoldKey(claimed));
    }
    // Scanning in this entry's order makes the phrase win over the aliases when several collide.
    for (const QString& mine : matchingPhrases()) {
        if (claimedByOthers.contains(UnicodeText::caseFoldKey(mine)))
            return mine;
    }
    return std::nullopt;
}

QStringList VocabularyEntry::recognitionHints(const QList<VocabularyEntry>& entries)
{
    // All preferred texts come before all spoken forms, so after deduplication a preferred
    // spelling keeps its own form over a case variant among the phrases.
    QStringList hints;
    for (const VocabularyEntry& entry : entries)
        hints.append(entry.preferredText());
    for (const VocabularyEntry& entry : entries)
        hints.append(entry.matchingPhrases());
    return normalizedPhrases(hints);
}

QList<VocabularyEntry> VocabularyEntry::consolidated(QList<VocabularyEntry> entries)
{
    QList<VocabularyEntry> result;
    // The positions in `result` of the entries with each preferred text (by
    // its canonical key), in increasing order: the first is the kept entry.
    // A merge can change the kept entry's preferred text, so it moves key.
    QHash<QString, QList<qsizetype>> positions;
    for (VocabularyEntry& entry : entries) {
        // A canonical key, not a case-fold key: entries preferring "Foo" and "foo" stay separate.
        const QString key = UnicodeText::textKey(entry.preferredText());
        QList<qsizetype>& samePreferred = positions[key];
        if (samePreferred.isEmpty()) {
            samePreferred.append(result.size());
            result.append(std::move(entry));
            continue;
        }
        const qsizetype keptAt = samePreferred.first();
        VocabularyEntry& kept = result[keptAt];
        // The kept entry's forms come first, so its own phrase stays first in the merge.
        const QStringList merged = normalizedPhrases(kept.matchingPhrases() + entry.matchingPhrases());
        // Empty only when neither entry has a non-blank form; the later entry is dropped either
        // way.
        if (merged.isEmpty())
            continue;
        // The phrase becomes the trimmed form here. When the replacement is empty, the preferred
        // text, and with it the key, can change.
        kept.phrase = merged.first();
        kept.aliases = merged.mid(1);
        const QString newKey = UnicodeText::textKey(kept.preferredText());
        if (newKey != key) {
            samePreferred.removeOne(keptAt);
            if (samePreferred.isEmpty())
                positions.remove(key);
            QList<qsizetype>& target = positions[newKey];
            // A sorted insert keeps each list ascending, so first() is still the earliest entry
            // with that key.
            target.insert(std::lower_bound(target.begin(), target.end(), keptAt), keptAt);
        }
    }
    return result;
}

bool operator==(const VocabularyEntry& a, const VocabularyEntry& b)
{
    // Aliases compare in order, element by element, after the sizes match.
    return a.id == b.id && UnicodeText::textEqual(a.phrase, b.phrase)
        && UnicodeText::textEqual(a.replacement, b.replacement) && a.aliases.size() == b.aliases.size()
        && std::equal(a.aliases.begin(), a.aliases.end(), b.aliases.begin(), &UnicodeText::textEqual);
}

void VocabularyEntry::writeJson(JsonWriter& writer) const
{
    writer.beginObject();
    writer.key("aliases"_L1);
    writer.beginArray();
    for (const QString& alias : aliases)
        writer.string(alias);
    writer.endArray();
    writer.key("id"_L1);
    writer.string(JsonFields::uuidText(id));
    writer.key("phrase"_L1);
    writer.string(phrase);
    writer.key("replacement"_L1);
    writer.string(replacement);
    writer.endObject();
}

QJsonObject VocabularyEntry::toJson() const
{
    return JsonWriter::objectOf(*this);
}

VocabularyEntry VocabularyEntry::fromJson(const QJsonValue& value, const JsonPath& path)
{
    const QJsonObject object = JsonFields::object(value, path);
    const QUuid id = JsonFields::uuid(object, "id"_L1, path);
    QString phrase = JsonFields::string(object, "phrase"_L1, path);
    QString replacement = JsonFields::string(object, "replacement"_L1, path);
    QStringList aliases;
    const QJsonValue aliasesValue = object.value("aliases"_L1);
    // A missing or null value means no aliases; any other value that is not an array is an error.
    if (!aliasesValue.isUndefined() && !aliasesValue.isNull()) {
        const JsonPath aliasesPath = path.key("aliases"_L1);
        if (!aliasesValue.isArray())
            throw DecodingError(aliasesPath.toString(), QStringLiteral("is not an array"));
        const QJsonArray array = aliasesValue.toArray();
        aliases.reserve(array.size());
        for (qsizetype i = 0; i < array.size(); ++i)
            aliases.append(JsonFields::string(array.at(i), aliasesPath.index(i)));
    }
    return VocabularyEntry(id, std::move(phrase), std::move(replacement), std::move(aliases));
}
