/*
 * Tests for the two editor drafts, value objects that work without any widget. A
 * DictionaryEditorDraft holds a name (`replacement`) and variant rows, each row with its own id.
 * Its entry() builds a VocabularyEntry whose phrase is the first non-blank trimmed row and whose
 * aliases are the later rows that are not case-insensitive repeats. A SnippetEditorDraft holds a
 * trigger and content. Its saveInto edits the list in place and returns std::nullopt, or a message
 * when it refuses to save. The helpers build drafts directly from strings.
 */
#include "views/DictionaryEditorDraft.h"
#include "views/SnippetEditorDraft.h"

#include "core/UnicodeText.h"

#include <gtest/gtest.h>

namespace {

// Reduces rows to their texts so a whole row list can be compared with a QStringList.
QStringList texts(const QList<DictionaryVariantInput>& rows)
{
    QStringList result;
    for (const DictionaryVariantInput& row : rows)
        result.append(row.text);
    return result;
}

DictionaryEditorDraft draftWith(const QString& replacement, const QStringList& variants)
{
    DictionaryEditorDraft draft;
    draft.replacement = replacement;
    // A default draft starts with one empty row (see the next test); without the clear, every
    // helper-built draft would begin with "".
    draft.variants.clear();
    for (const QString& text : variants)
        draft.variants.append(DictionaryVariantInput(text));
    return draft;
}

} // namespace

TEST(DictionaryEditorDraftTest, ANewDraftHasOneEmptyRowAndNoName)
{
    const DictionaryEditorDraft draft;
    EXPECT_TRUE(draft.isNewEntry());
    // A new draft offers one empty row to type into, and with a blank name it cannot be saved.
    EXPECT_EQ(texts(draft.variants), QStringList({ "" }));
    EXPECT_EQ(draft.replacement, "");
    EXPECT_FALSE(draft.canSave());
    EXPECT_FALSE(draft.canRemoveVariants());
    EXPECT_FALSE(draft.entry().has_value());
    // Each draft gets a fresh id, so two default drafts differ.
    EXPECT_NE(draft.id, DictionaryEditorDraft().id);
}

TEST(DictionaryEditorDraftTest, AnEditedEntryOpensWithItsMatchingPhrasesAndPreferredText)
{
    const VocabularyEntry named(QUuid::createUuid(), " tess a lin ", "Tesselyn", { "tessa lynn", "TESS A LIN" });
    const DictionaryEditorDraft draft(named);
    EXPECT_EQ(draft.entryID, named.id);
    // Rows are trimmed, and "TESS A LIN" is dropped as a case-insensitive repeat of the phrase.
    // The phrase comes first, then the aliases.
    EXPECT_EQ(texts(draft.variants), QStringList({ "tess a lin", "tessa lynn" }));
    EXPECT_EQ(draft.replacement, "Tesselyn");

    // Without a replacement the phrase is the name.
    EXPECT_EQ(DictionaryEditorDraft(VocabularyEntry(QUuid::createUuid(), "mira", "", {})).replacement, "mira");

    // An entry without spoken forms (only a hand-edited library has one) opens without rows.
    const DictionaryEditorDraft bare(VocabularyEntry(QUuid::createUuid(), "", "Bare", {}));
    EXPECT_TRUE(bare.variants.isEmpty());
    // With no rows canRemoveVariants reports true, while the single empty row of a new draft
    // reports false.
    EXPECT_TRUE(bare.canRemoveVariants());
}

TEST(DictionaryEditorDraftTest, TheNameMustHoldMoreThanWhiteSpace)
{
    // The blanks include a no-break space and a line separator, so the trimming must treat Unicode
    // white space as blank, not only ASCII.
    for (const QString& blank : { QString(), QString(" "), QString("\n\t \u00A0\u2028") }) {
        const DictionaryEditorDraft draft = draftWith(blank, { "something" });
        EXPECT_FALSE(draft.canSave()) << blank.toStdString();
        EXPECT_FALSE(draft.entry().has_value());
    }
    // A non-blank name with no rows can still be saved.
    EXPECT_TRUE(draftWith(" x ", {}).canSave());
}

TEST(DictionaryEditorDraftTest, TheSavedEntryTakesTheTrimmedNameAndTheNormalisedVariants)
{
    struct Case {
        const char* name;
        QString replacement;
        QStringList variants;
        QString phrase;
        QStringList aliases;
    };
    // In the repeat case, "" is skipped and "Me Ra" becomes the phrase. " me ra" trims to a
    // case-insensitive match of it and is dropped. "meera" is kept as an alias, and "MEERA " is
    // dropped as its repeat.
    const Case cases[] = {
        { "surrounding white space goes", "  Tesselyn \n", { " tess a lin " }, "tess a lin", {} },
        { "without variants the name is the phrase", "Tesselyn", { "", "  " }, "Tesselyn", {} },
        { "no rows at all", "Tesselyn", {}, "Tesselyn", {} },
        { "the first of a case-insensitive repeat wins", "Mira", { "", "Me Ra", " me ra", "meera", "MEERA " },
            "Me Ra", { "meera" } },
        { "rows keep their order", "Mira", { "b", "a", "c" }, "b", { "a", "c" } },
    };
    for (const Case& c : cases) {
        const std::optional<VocabularyEntry> entry = draftWith(c.replacement, c.variants).entry();
        ASSERT_TRUE(entry.has_value()) << c.name;
        EXPECT_EQ(entry->phrase, c.phrase) << c.name;
        EXPECT_EQ(entry->aliases, c.aliases) << c.name;
        // The saved replacement is always the trimmed name.
        EXPECT_EQ(entry->replacement, UnicodeText::trimmed(c.replacement)) << c.name;
    }
}

TEST(DictionaryEditorDraftTest, ANewEntryTakesTheGivenIdAnEditedOneKeepsItsOwn)
{
    const QUuid fresh = QUuid::createUuid();
    // A new draft takes the id passed to entry(); an edited draft ignores it in favour of the
    // stored entry's id.
    EXPECT_EQ(draftWith("Mira", {}).entry(fresh)->id, fresh);

    const VocabularyEntry stored(QUuid::createUuid(), "mira", "Mira", {});
    DictionaryEditorDraft edit(stored);
    EXPECT_EQ(edit.entry(fresh)->id, stored.id);
    // An edited draft is available only while the list holds an entry with its id. Equal text
    // under another id does not count. A new draft is available even with an empty list.
    EXPECT_TRUE(edit.isAvailable({ stored }));
    EXPECT_FALSE(edit.isAvailable({ VocabularyEntry(QUuid::createUuid(), "mira", "Mira", {}) }));
    EXPECT_TRUE(DictionaryEditorDraft().isAvailable({}));
}

TEST(DictionaryEditorDraftTest, RowsAreAddedAtTheEndAndRemovedById)
{
    DictionaryEditorDraft draft = draftWith("Mira", { "a", "b" });
    draft.addVariant();
    EXPECT_EQ(texts(draft.variants), QStringList({ "a", "b", "" }));
    // Removal goes by row id, not by position.
    draft.removeVariant(draft.variants.at(1).id);
    EXPECT_EQ(texts(draft.variants), QStringList({ "a", "" }));
    // An unknown id changes nothing.
    draft.removeVariant(QUuid::createUuid());
    EXPECT_EQ(draft.variants.size(), 2);
    draft.removeVariant(draft.variants.at(0).id);
    EXPECT_FALSE(draft.canRemoveVariants());
}

TEST(DictionaryEditorDraftTest, TheVariantListGrowsByARowUpToItsLimit)
{
    // 36 pixels per row, so 5 rows give 180; from 6 rows on the height stops at 200.
    const std::pair<qsizetype, int> heights[] = { { 0, 0 }, { 1, 36 }, { 5, 180 }, { 6, 200 }, { 40, 200 } };
    for (const auto& [rows, height] : heights)
        EXPECT_EQ(DictionaryEditorDraft::variantListHeight(rows), height) << rows;
}

TEST(SnippetEditorDraftTest, DraftsStartEmptyOrFromTheSnippet)
{
    const SnippetEditorDraft fresh;
    EXPECT_TRUE(fresh.isNewSnippet());
    EXPECT_EQ(fresh.trigger, "");
    EXPECT_EQ(fresh.content, "");
    EXPECT_FALSE(fresh.canSave());

    const Snippet stored(" my signature ", "Best,\nMira\n");
    const SnippetEditorDraft edit(stored);
    EXPECT_EQ(edit.snippetID, stored.id);
    EXPECT_EQ(edit.trigger, " my signature ");
    EXPECT_EQ(edit.content, "Best,\nMira\n");
    // Ids belong to each draft, so two drafts of the same snippet differ.
    EXPECT_NE(edit.id, SnippetEditorDraft(stored).id);
}

TEST(SnippetEditorDraftTest, ABlankTriggerOrTextSavesNothing)
{
    // A paragraph separator counts as blank too.
    const std::pair<QString, QString> blanks[] = { { "", "text" }, { " \n", "text" }, { "sig", "" },
        { "sig", " \n\t\u2029" } };
    for (const auto& [trigger, content] : blanks) {
        SnippetEditorDraft draft;
        draft.trigger = trigger;
        draft.content = content;
        EXPECT_FALSE(draft.canSave());
        QList<Snippet> snippets { Snippet("other", "x") };
        const QList<Snippet> before = snippets;
        // A blank draft also returns std::nullopt, so std::nullopt alone does not prove a save;
        // the list must be checked as well.
        EXPECT_EQ(draft.saveInto(snippets), std::nullopt);
        EXPECT_EQ(snippets, before);
    }
}

TEST(SnippetEditorDraftTest, ANewSnippetIsAppendedWithItsTriggerTrimmedAndItsTextAsTyped)
{
    QList<Snippet> snippets { Snippet("zebra", "z") };
    SnippetEditorDraft draft;
    draft.trigger = "  my signature\n";
    draft.content = "  Best,\nMira\n";
    // New snippets go at the end, unsorted ("zebra" stays first). The trigger is trimmed, but the
    // content keeps its spaces and newlines.
    EXPECT_EQ(draft.saveInto(snippets), std::nullopt);
    ASSERT_EQ(snippets.size(), 2);
    EXPECT_EQ(snippets.at(0).trigger, "zebra");
    EXPECT_EQ(snippets.at(1).trigger, "my signature");
    EXPECT_EQ(snippets.at(1).content, "  Best,\nMira\n");
}

TEST(SnippetEditorDraftTest, AnEditedSnippetKeepsItsIdAndPlace)
{
    QList<Snippet> snippets { Snippet("first", "1"), Snippet("my signature", "old"), Snippet("last", "3") };
    const QUuid id = snippets.at(1).id;
    SnippetEditorDraft draft(snippets.at(1));
    draft.trigger = "My Signature ";
    draft.content = "new\n";
    EXPECT_EQ(draft.saveInto(snippets), std::nullopt);
    // The edited snippet is replaced in place and keeps its id.
    EXPECT_EQ(snippets.at(1), Snippet(id, "My Signature", "new\n"));
    EXPECT_EQ(snippets.at(0).trigger, "first");
    EXPECT_EQ(snippets.at(2).trigger, "last");
}

TEST(SnippetEditorDraftTest, ATriggerThatAnotherSnippetAlreadyFiresOnIsRefused)
{
    // Dictations match triggers trimmed, ignoring case and diacritics: a
    // second snippet on the same words could never fire.
    struct Case {
        const char* name;
        QString existing;
        QString typed;
        bool duplicate;
    };
    // Matching trims both ends, ignores case, and ignores accents, whether they are precomposed or
    // combining. It does not collapse inner spaces, and a blank stored trigger matches nothing.
    const Case cases[] = {
        { "case", "my signature", "My Signature", true },
        { "diacritics", "caf\u00E9", "cafe", true },
        { "decomposed accents", "cafe\u0301", "CAF\u00C9", true },
        { "stored with spaces", "  my signature ", "my signature", true },
        { "typed with spaces", "my signature", "\tmy signature  ", true },
        { "other words", "my signature", "my sign", false },
        { "inner spacing counts", "my signature", "my  signature", false },
        { "a blank stored trigger fires on nothing", "  ", "x", false },
    };
    for (const Case& c : cases) {
        QList<Snippet> snippets { Snippet(c.existing, "stored") };
        const QList<Snippet> before = snippets;
        SnippetEditorDraft draft;
        draft.trigger = c.typed;
        draft.content = "text";
        const std::optional<QString> message = draft.saveInto(snippets);
        if (c.duplicate) {
            EXPECT_EQ(message, SnippetEditorDraft::duplicateMessage()) << c.name;
            EXPECT_EQ(snippets, before) << c.name;
        } else {
            EXPECT_EQ(message, std::nullopt) << c.name;
            EXPECT_EQ(snippets.size(), 2) << c.name;
        }
    }
    EXPECT_EQ(SnippetEditorDraft::duplicateMessage(), "This trigger phrase already exists. Choose another phrase.");
}

TEST(SnippetEditorDraftTest, TheEditedSnippetIsNeverItsOwnDuplicateButALoadedCollisionIs)
{
    QList<Snippet> snippets { Snippet("Sign off", "a") };
    SnippetEditorDraft ownTrigger(snippets.at(0));
    ownTrigger.trigger = "SIGN OFF";
    // Differing only in case from itself is fine, because the snippet with the draft's own id is
    // not compared against.
    EXPECT_EQ(ownTrigger.saveInto(snippets), std::nullopt);

    // A library may hold two snippets on the same words; saving either, even
    // untouched, asks for another trigger.
    QList<Snippet> colliding { Snippet("sign off", "a"), Snippet("Sign Off", "b") };
    const SnippetEditorDraft untouched(colliding.at(1));
    // The other snippet's trigger matches, so even an unchanged save is refused.
    EXPECT_EQ(untouched.saveInto(colliding), SnippetEditorDraft::duplicateMessage());
}

TEST(SnippetEditorDraftTest, AnEditedSnippetThatLeftTheLibraryIsReportedAfterTheDuplicateTest)
{
    const Snippet gone("gone", "x");
    QList<Snippet> snippets { Snippet("kept", "y") };
    SnippetEditorDraft draft(gone);
    // The draft's snippet id is not in the list, so saveInto reports it unavailable and leaves the
    // list as it was.
    EXPECT_EQ(draft.saveInto(snippets), SnippetEditorDraft::unavailableMessage());
    EXPECT_EQ(snippets.size(), 1);
    EXPECT_EQ(SnippetEditorDraft::unavailableMessage(),
        "This snippet is no longer available. Close the editor and try again.");

    draft.trigger = "KEPT";
    // With a trigger that matches "kept", the duplicate message wins, so the duplicate test runs
    // before the availability test.
    EXPECT_EQ(draft.saveInto(snippets), SnippetEditorDraft::duplicateMessage());
}
