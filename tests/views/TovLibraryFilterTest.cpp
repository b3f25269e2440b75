/*
 * Tests TovLibraryFilter::snippets and TovLibraryFilter::dictionary. Each takes a list, a search
 * string and a locale, and returns the matching items in sorted order. The helpers give each item
 * a fresh id and reduce a result to its shown texts, so every check compares plain string lists.
 * The cases cover four things: natural order that ignores case, sorting under locales with no
 * collation rules, a fixed order for ties, and substring search over the fields each kind of item
 * exposes.
 */
#include "views/TovLibraryFilter.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

// One fixed locale, so the expected orders do not depend on the locale of the machine running the
// tests.
const QLocale american(QLocale::English, QLocale::UnitedStates);

VocabularyEntry entry(const QString& phrase, const QString& replacement, const QStringList& aliases = {})
{
    // Every call draws a new QUuid, so two entries built from the same strings are still separate
    // entries.
    return VocabularyEntry(QUuid::createUuid(), phrase, replacement, aliases);
}

QStringList preferredTexts(const QList<VocabularyEntry>& entries)
{
    QStringList texts;
    for (const VocabularyEntry& e : entries)
        texts.append(e.preferredText());
    return texts;
}

QStringList triggers(const QList<Snippet>& snippets)
{
    QStringList texts;
    for (const Snippet& s : snippets)
        texts.append(s.trigger);
    return texts;
}

QList<Snippet> snippetsWithTriggers(const QStringList& texts)
{
    QList<Snippet> snippets;
    for (const QString& text : texts)
        snippets.append(Snippet(text, QStringLiteral("content of ") + text));
    return snippets;
}

} // namespace

TEST(TovLibraryFilterTest, SortsIgnoringCaseWithNumbersByValue)
{
    // Numbers compare by value. "item 10" follows "item 2" because 10 > 2, although the character
    // '1' sorts before '2'.
    const QStringList expected { "item 1", "Item 2", "item 10" };
    // Two different starting orders must give the same result, so the expected list cannot come
    // from the input order by chance.
    const QStringList orders[] = { { "item 10", "Item 2", "item 1" }, { "Item 2", "item 1", "item 10" } };
    for (const QStringList& order : orders) {
        EXPECT_EQ(triggers(TovLibraryFilter::snippets(snippetsWithTriggers(order), {}, american)), expected);
        QList<VocabularyEntry> vocabulary;
        for (const QString& text : order)
            vocabulary.append(entry(text.toLower(), text));
        EXPECT_EQ(preferredTexts(TovLibraryFilter::dictionary(vocabulary, {}, american)), expected);
    }
    // Letters before case: "apple" and "Banana" sort by their letters.
    EXPECT_EQ(triggers(TovLibraryFilter::snippets(snippetsWithTriggers({ "banana", "Apple", "cherry" }), {}, american)),
        QStringList({ "Apple", "banana", "cherry" }));
}

// Minimal systems and containers run with LANG=C.UTF-8 or POSIX: the lists
// still sort by letters and numbers, never by code point.
TEST(TovLibraryFilterTest, ALocaleWithoutCollationRulesStillSortsByLettersAndNumbers)
{
    const QStringList library { "postgres", "Item 10", "Tesselyn", "item 2", "Kubernetes", "\u00C9clair", "zebra" };
    const QStringList expected { "\u00C9clair", "item 2", "Item 10", "Kubernetes", "postgres", "Tesselyn", "zebra" };
    // Three spellings of the C locale, each checked separately under SCOPED_TRACE.
    for (const QLocale& locale : { QLocale::c(), QLocale(QStringLiteral("C.UTF-8")), QLocale(QStringLiteral("POSIX")) }) {
        SCOPED_TRACE(locale.name().toStdString());
        EXPECT_EQ(triggers(TovLibraryFilter::snippets(snippetsWithTriggers(library), {}, locale)), expected);
        QList<VocabularyEntry> vocabulary;
        for (const QString& text : library)
            vocabulary.append(entry(text, {}));
        EXPECT_EQ(preferredTexts(TovLibraryFilter::dictionary(vocabulary, {}, locale)), expected);
        // The search ignores case there too.
        EXPECT_EQ(triggers(TovLibraryFilter::snippets(snippetsWithTriggers(library), QStringLiteral("ITEM"), locale)),
            QStringList({ "item 2", "Item 10" }));
        // A lower-case é finds É, so case folding reaches beyond ASCII even in the C locale.
        EXPECT_EQ(preferredTexts(TovLibraryFilter::dictionary(vocabulary, QStringLiteral("\u00E9CLAIR"), locale)),
            QStringList({ "\u00C9clair" }));
    }
}

TEST(TovLibraryFilterTest, NamesThatDifferOnlyInCaseHaveOneOrderWhateverTheLibraryOrder)
{
    const QStringList a = triggers(TovLibraryFilter::snippets(snippetsWithTriggers({ "Mira", "mira" }), {}, american));
    const QStringList b = triggers(TovLibraryFilter::snippets(snippetsWithTriggers({ "mira", "Mira" }), {}, american));
    EXPECT_EQ(a, b);
    // Names equal in every respect keep their library order.
    QList<Snippet> same = snippetsWithTriggers({ "same", "same" });
    // Both triggers are equal, so only the ids show which snippet came first.
    const QList<Snippet> sorted = TovLibraryFilter::snippets(same, {}, american);
    EXPECT_EQ(sorted.at(0).id, same.at(0).id);
    EXPECT_EQ(sorted.at(1).id, same.at(1).id);
}

TEST(TovLibraryFilterTest, DictionarySearchLooksAtPreferredTextsAndEverySpokenForm)
{
    // The four entries cover a spoken form, an empty replacement, a phrase with a space inside,
    // and an accented replacement.
    const QList<VocabularyEntry> vocabulary { entry("tess a lin", "Tesselyn", { "tessa lynn" }), entry("kubernetes", ""),
        entry("me ra", "Mira"), entry("caf\u00E9", "Caf\u00E9 Bleu") };
    struct Case {
        QString search;
        QStringList found;
    };
    const Case cases[] = {
        { "", { "Caf\u00E9 Bleu", "kubernetes", "Mira", "Tesselyn" } },
        { "TESS", { "Tesselyn" } }, // capitals find lower and mixed case
        { "lynn", { "Tesselyn" } }, // a spoken form alone finds the entry
        { "KUBER", { "kubernetes" } }, // an entry without replacement goes by its phrase
        { "me ", { "Mira" } }, // spaces take part: "me ra" has "me " ...
        { "ra ", {} }, // ... but nothing has "ra "
        { "cafe", {} }, // accents count
        { "CAF\u00C9", { "Caf\u00E9 Bleu" } },
        { "zzz", {} },
    };
    for (const Case& c : cases)
        EXPECT_EQ(preferredTexts(TovLibraryFilter::dictionary(vocabulary, c.search, american)), c.found)
            << c.search.toStdString();
}

TEST(TovLibraryFilterTest, SnippetSearchLooksAtTriggersAndTextsAsTyped)
{
    // "address" matches "SIG" only through its text "12 Design St", so the snippet search also
    // reads each snippet's text.
    const QList<Snippet> snippets { Snippet("my signature", "Best,\nMira"), Snippet("address", "12 Design St"),
        Snippet("greeting", "Hi there"), Snippet("insig", "nothing") };
    struct Case {
        QString search;
        QStringList found;
    };
    // The search string is used exactly as given. The leading space in " sig" rules out "insig"
    // but still matches "my signature".
    const Case cases[] = {
        { "SIG", { "address", "insig", "my signature" } },
        { " sig", { "my signature" } }, // not trimmed
        { "best,\nmira", { "my signature" } },
        { "bye", {} },
    };
    for (const Case& c : cases)
        EXPECT_EQ(triggers(TovLibraryFilter::snippets(snippets, c.search, american)), c.found)
            << c.search.toStdString();
}
