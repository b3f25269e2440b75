/*
 * Tests VocabularyEntry, a vocabulary item made of an id, a spoken phrase, a replacement that may
 * be empty, and aliases. The constructor normalises the aliases, and normalizedPhrases and
 * matchingPhrases give the spoken forms trimmed and deduplicated ignoring case. preferredText
 * falls back to the phrase when the replacement is empty. Over lists of entries, conflictingPhrase
 * finds a spoken form shared with an entry of another id, recognitionHints builds hint phrases,
 * and consolidated merges entries with the same preferred text. toJson writes every field, and
 * fromJson goes back through the constructor and throws DecodingError on bad input.
 */
#include "core/VocabularyEntry.h"

#include "core/DecodingError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// Builds an entry through the normalising constructor. Without an id, each call gets a fresh
// random one, so such entries are unequal unless they share an id.
VocabularyEntry entry(
    const QString& phrase, const QString& replacement, const QStringList& aliases = {}, QUuid id = QUuid::createUuid())
{
    return VocabularyEntry(id, phrase, replacement, aliases);
}

QJsonValue json(const char* text)
{
    // Parses the text and returns the value under "entry", so tests can hand fromJson an object,
    // an array or null alike.
    return QJsonDocument::fromJson(text).object().value("entry");
}

} // namespace

TEST(VocabularyEntryTest, NormalizedPhrasesTrimDropBlanksAndKeepTheFirstFormOfEachPhrase)
{
    // Duplicates are found ignoring case and by canonical equivalence, but not ignoring
    // diacritics: CAFE plus a combining acute repeats Café, while cafe is new. The no-break space
    // and line separator around the last cafe are trimmed, so it repeats cafe.
    EXPECT_EQ(VocabularyEntry::normalizedPhrases({ " Mira ", "mira", "", "   ", "me ra", "ME RA" }),
        QStringList({ "Mira", "me ra" }));
    EXPECT_EQ(VocabularyEntry::normalizedPhrases({ "Caf\u00E9", "CAFE\u0301", "cafe", "\u00A0cafe\u2028" }),
        QStringList({ "Caf\u00E9", "cafe" }));
    EXPECT_EQ(VocabularyEntry::normalizedPhrases({}), QStringList());
}

TEST(VocabularyEntryTest, ConstructorNormalisesAliasesAgainstTheUntrimmedPhrase)
{
    // Me Ra repeats the phrase ignoring case and is dropped; " meera " is trimmed, and the second
    // meera duplicates it.
    const VocabularyEntry e = entry("me ra", "Mira", { "Me Ra", " meera ", "meera" });
    EXPECT_EQ(e.aliases, QStringList({ "meera" }));
    EXPECT_EQ(e.preferredText(), "Mira");
    // matchingPhrases is the phrase followed by the aliases, normalised together.
    EXPECT_EQ(e.matchingPhrases(), QStringList({ "me ra", "meera" }));

    // The alias is compared with the phrase as stored, untrimmed, so it stays;
    // the matching phrases are normalised and hold it once.
    const VocabularyEntry padded = entry(" me ra ", "Mira", { "me ra" });
    EXPECT_EQ(padded.phrase, " me ra ");
    EXPECT_EQ(padded.aliases, QStringList({ "me ra" }));
    EXPECT_EQ(padded.matchingPhrases(), QStringList({ "me ra" }));
}

TEST(VocabularyEntryTest, PreferredTextIsTheReplacementUnlessItIsExactlyEmpty)
{
    // Only an exactly empty replacement falls back, and then to the phrase as stored, untrimmed; a
    // single space stays as the replacement.
    EXPECT_EQ(entry("mira", "").preferredText(), "mira");
    EXPECT_EQ(entry("mira", " ").preferredText(), " ");
    EXPECT_EQ(entry(" mira ", "").preferredText(), " mira ");
}

TEST(VocabularyEntryTest, ConflictingPhraseIgnoresEntriesWithTheSameId)
{
    const QUuid id = QUuid::createUuid();
    const VocabularyEntry edited = entry("me ra", "Mira", { "meera" }, id);
    const VocabularyEntry stored = entry("whatever", "Other", { "me ra" }, id);
    const VocabularyEntry other = entry("MEERA", "Meera");
    const VocabularyEntry disjoint = entry("tovaly", "Tovaly");

    // stored shares edited's id, so its "me ra" alias is no conflict in either order. other's
    // MEERA matches the alias meera ignoring case, and the answer is edited's own spelling.
    EXPECT_EQ(edited.conflictingPhrase({ stored, other }), std::optional<QString>("meera"));
    EXPECT_EQ(edited.conflictingPhrase({ other, stored }), std::optional<QString>("meera"));
    EXPECT_EQ(edited.conflictingPhrase({ stored }), std::nullopt);
    EXPECT_EQ(edited.conflictingPhrase({ disjoint }), std::nullopt);
    EXPECT_EQ(edited.conflictingPhrase({}), std::nullopt);
    // The answer is this entry's own form, and its phrases are tried in order.
    EXPECT_EQ(entry(" ME RA ", "", { "meera" }).conflictingPhrase({ entry("x", "", { "meera", "me ra" }) }),
        std::optional<QString>("ME RA"));
}

TEST(VocabularyEntryTest, RecognitionHintsListPreferredTextsFirstThenSpokenForms)
{
    // Hints are every preferred text, then every spoken form, trimmed and deduplicated ignoring
    // case. In the last case "Mira " is trimmed, mira repeats it and TOVALY repeats Tovaly, which
    // leaves three hints.
    EXPECT_EQ(VocabularyEntry::recognitionHints({ entry("me ra", "Mira", { "meera" }) }),
        QStringList({ "Mira", "me ra", "meera" }));
    // With no replacement the preferred text is the phrase itself, so the spoken form adds
    // nothing.
    EXPECT_EQ(VocabularyEntry::recognitionHints({ entry("Mira", "") }), QStringList({ "Mira" }));
    EXPECT_EQ(VocabularyEntry::recognitionHints({}), QStringList());
    EXPECT_EQ(VocabularyEntry::recognitionHints({ entry("tov ally", "Tovaly"), entry("mira", "Mira ", { "TOVALY" }) }),
        QStringList({ "Tovaly", "Mira", "tov ally" }));
}

TEST(VocabularyEntryTest, ConsolidatedMergesEntriesWithTheSamePreferredTextIntoTheFirst)
{
    // b's phrase meera becomes an alias of a, and b's alias Me Ra is dropped as a repeat of a's
    // phrase. a's id and replacement survive; b's id does not.
    const VocabularyEntry a = entry("me ra", "Mira");
    const VocabularyEntry b = entry("meera", "Mira", { "Me Ra" });
    const QList<VocabularyEntry> merged = VocabularyEntry::consolidated({ a, b });
    ASSERT_EQ(merged.size(), 1);
    EXPECT_EQ(merged[0].id, a.id);
    EXPECT_EQ(merged[0].replacement, "Mira");
    EXPECT_EQ(merged[0].phrase, "me ra");
    EXPECT_EQ(merged[0].aliases, QStringList({ "meera" }));

    // Preferred texts are compared case-sensitively and untrimmed, so Mira, mira and "Mira " stay
    // three separate entries.
    const QList<VocabularyEntry> caseDiffers = { entry("a", "Mira"), entry("b", "mira"), entry("c", "Mira ") };
    EXPECT_EQ(VocabularyEntry::consolidated(caseDiffers), caseDiffers);
    EXPECT_EQ(VocabularyEntry::consolidated({}), QList<VocabularyEntry>());

    // The second entry brings only a blank phrase, which normalisation drops, so the result equals
    // blank1.
    const VocabularyEntry blank1 = entry("  ", "Same");
    const VocabularyEntry blank2 = entry("", "Same");
    EXPECT_EQ(VocabularyEntry::consolidated({ blank1, blank2 }), QList<VocabularyEntry>({ blank1 }));

    // Canonically equivalent preferred texts are the same text.
    EXPECT_EQ(VocabularyEntry::consolidated({ entry("x", "Caf\u00E9"), entry("y", "Cafe\u0301") }).size(), 1);
}

TEST(VocabularyEntryTest, ConsolidatedComparesWithThePreferredTextAfterEarlierMerges)
{
    // The first entry's phrase is rewritten trimmed by its merge, so its
    // preferred text becomes "mira" and it takes the later "mira" entries,
    // although an untouched "mira" entry stands between them.
    const VocabularyEntry padded = entry(" mira ", "");
    const VocabularyEntry plain = entry("mira", "", { "meera" });
    const VocabularyEntry paddedAgain = entry(" mira ", "", { "my ra" });
    const VocabularyEntry later = entry("mira", "", { "mirror" });
    // paddedAgain shares the preferred text " mira " and merges into padded, whose phrase is then
    // stored trimmed as "mira". later now matches both padded and plain and goes to padded, the
    // earlier one, with its phrase mira dropped as a repeat.
    const QList<VocabularyEntry> merged = VocabularyEntry::consolidated({ padded, plain, paddedAgain, later });
    ASSERT_EQ(merged.size(), 2);
    EXPECT_EQ(merged[0].id, padded.id);
    EXPECT_EQ(merged[0].phrase, "mira");
    EXPECT_EQ(merged[0].aliases, QStringList({ "my ra", "mirror" }));
    EXPECT_EQ(merged[1], plain);
}

TEST(VocabularyEntryTest, EqualityComparesAllFieldsByCanonicalEquivalence)
{
    const QUuid id = QUuid::createUuid();
    // Each field is compared by canonical equivalence, so composed and decomposed é match, but
    // case, the id and the order of the aliases all count.
    EXPECT_EQ(entry("caf\u00E9", "x", { "\u00E9t\u00E9" }, id), entry("cafe\u0301", "x", { "e\u0301te\u0301" }, id));
    EXPECT_NE(entry("mira", "x", {}, id), entry("Mira", "x", {}, id));
    EXPECT_NE(entry("mira", "x", {}, id), entry("mira", "x", {}, QUuid::createUuid()));
    EXPECT_NE(entry("mira", "x", { "a", "b" }, id), entry("mira", "x", { "b", "a" }, id));
}

TEST(VocabularyEntryTest, JsonWritesEveryKeyAndReadsThroughTheNormalisingConstructor)
{
    // The padded phrase and empty replacement are written as given, not trimmed.
    const VocabularyEntry e(QUuid("{0f8fad5b-d9cb-469f-a165-70867728950e}"), " me ra ", "", {});
    const QJsonObject object = e.toJson();
    EXPECT_EQ(object.value("aliases"), QJsonArray());
    // The id is written without braces and in upper case, while fromJson accepts the lower-case
    // form below.
    EXPECT_EQ(object.value("id"), "0F8FAD5B-D9CB-469F-A165-70867728950E");
    EXPECT_EQ(object.value("phrase"), " me ra ");
    EXPECT_EQ(object.value("replacement"), "");
    EXPECT_EQ(VocabularyEntry::fromJson(object), e);

    // ME RA repeats the phrase, " meera " is trimmed, the empty alias and Meera are dropped, and
    // the unknown key extra is ignored.
    const VocabularyEntry read
        = VocabularyEntry::fromJson(json(R"({"entry": {"id": "0f8fad5b-d9cb-469f-a165-70867728950e",
        "phrase": "me ra", "replacement": "Mira", "aliases": ["ME RA", " meera ", "", "Meera"], "extra": 1}})"));
    EXPECT_EQ(read.id, e.id);
    EXPECT_EQ(read.aliases, QStringList({ "meera" }));

    // A missing or null aliases key reads as no aliases, whereas a null id fails below.
    for (const char* noAliases :
        { R"({"entry": {"id": "0f8fad5b-d9cb-469f-a165-70867728950e", "phrase": "a", "replacement": ""}})",
            R"({"entry": {"id": "0f8fad5b-d9cb-469f-a165-70867728950e", "phrase": "a", "replacement": "", "aliases": null}})" })
        EXPECT_EQ(VocabularyEntry::fromJson(json(noAliases)).aliases, QStringList());
}

TEST(VocabularyEntryTest, DecodingFailsOnMissingNullOrMistypedValues)
{
    // Each text breaks one rule. They cover a missing id, phrase or replacement, a null id, and a
    // number or boolean where a string belongs. They also cover aliases that are not an array of
    // strings, and an id with braces, without hyphens or with a character that is not hexadecimal.
    // The last two make entry an array or null.
    const char* bad[] = {
        R"({"entry": {"phrase": "a", "replacement": ""}})",
        R"({"entry": {"id": "0f8fad5b-d9cb-469f-a165-70867728950e", "replacement": ""}})",
        R"({"entry": {"id": "0f8fad5b-d9cb-469f-a165-70867728950e", "phrase": "a"}})",
        R"({"entry": {"id": null, "phrase": "a", "replacement": ""}})",
        R"({"entry": {"id": "0f8fad5b-d9cb-469f-a165-70867728950e", "phrase": 1, "replacement": ""}})",
        R"({"entry": {"id": "0f8fad5b-d9cb-469f-a165-70867728950e", "phrase": "a", "replacement": false}})",
        R"({"entry": {"id": "0f8fad5b-d9cb-469f-a165-70867728950e", "phrase": "a", "replacement": "", "aliases": "b"}})",
        R"({"entry": {"id": "0f8fad5b-d9cb-469f-a165-70867728950e", "phrase": "a", "replacement": "", "aliases": ["b", null]}})",
        R"({"entry": {"id": "{0f8fad5b-d9cb-469f-a165-70867728950e}", "phrase": "a", "replacement": ""}})",
        R"({"entry": {"id": "0f8fad5bd9cb469fa16570867728950e", "phrase": "a", "replacement": ""}})",
        R"({"entry": {"id": "0f8fad5b-d9cb-469f-a165-70867728950g", "phrase": "a", "replacement": ""}})",
        R"({"entry": ["0f8fad5b-d9cb-469f-a165-70867728950e", "a", ""]})",
        R"({"entry": null})",
    };
    for (const char* text : bad)
        EXPECT_THROW(VocabularyEntry::fromJson(json(text)), DecodingError) << text;
}
