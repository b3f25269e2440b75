#include "core/TextProcessor.h"

#include "core/Models.h"
#include "core/UnicodeText.h"
#include "core/VocabularyEntry.h"

#include <QRegularExpression>
#include <algorithm>
#include <gtest/gtest.h>
#include <random>

using namespace Qt::StringLiterals;

namespace {

VocabularyEntry entry(const QString& phrase, const QString& replacement, const QStringList& aliases = {})
{
    return VocabularyEntry(QUuid::createUuid(), phrase, replacement, aliases);
}

const AppSettings allOn;
const AppSettings allOff { .removeFillers = false, .smartPunctuation = false };

std::string shown(const QString& text)
{
    return text.toStdString();
}

} // namespace

void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// The dictionary step as one case-insensitive alternation of every phrase,
// longest first, with the whole-word guard; each match replaced, from the last
// to the first, by the preferred text of the first pair equal ignoring case to
// it. What the matcher must agree with wherever such a pattern can be built.
QString replacedByAlternation(const QString& text, const QList<VocabularyEntry>& vocabulary)
{
    struct Pair {
        QString phrase;
        QString replacement;
    };
    QList<Pair> pairs;
    for (const VocabularyEntry& e : vocabulary) {
        for (const QString& phrase : e.matchingPhrases())
            pairs.append({ phrase, e.preferredText() });
    }
    std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) {
        return UnicodeText::characterCount(a.phrase) > UnicodeText::characterCount(b.phrase);
    });
    if (pairs.isEmpty())
        return text;
    QStringList alternatives;
    for (const Pair& pair : pairs)
        alternatives.append(QRegularExpression::escape(pair.phrase));
    const QRegularExpression pattern(u"(?<![\\p{L}\\p{N}_])(?:"_s + alternatives.join(u'|') + u")(?![\\p{L}\\p{N}_])"_s,
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    EXPECT_TRUE(pattern.isValid()) << shown(pattern.errorString());
    QList<QRegularExpressionMatch> matches;
    for (auto it = pattern.globalMatch(text); it.hasNext();)
        matches.append(it.next());
    QString current = text;
    for (auto match = matches.crbegin(); match != matches.crend(); ++match) {
        const auto pair = std::find_if(pairs.cbegin(), pairs.cend(),
            [&](const Pair& p) { return UnicodeText::equalIgnoringCase(p.phrase, match->captured()); });
        if (pair != pairs.cend())
            current.replace(match->capturedStart(), match->capturedLength(), pair->replacement);
    }
    return current;
}

QString replaced(const QString& text, const QList<VocabularyEntry>& vocabulary)
{
    return TextProcessor::process(text, vocabulary, {}, allOff);
}

} // namespace

TEST(TextProcessorTest, FillersAreDeletedAsWholeWordsAndTheSpacingRepaired)
{
    struct Case {
        QString input;
        QString expected;
    };
    const Case cases[] = {
        { "Um, hello", ", hello." }, // the comma stays and has no upper-case form
        { "I um, think", "I, think." }, // the space before the comma goes
        { "so um I think uh yes", "So I think yes." },
        { "UM hello uH", "Hello." },
        { "umbrella", "Umbrella." },
        { "umm", "Umm." },
        { "um2 and 2um", "Um2 and 2um." },
        { "_um_", "_um_" },
        { u"um\u00E9"_s, u"Um\u00E9."_s }, // a letter beyond ASCII guards too
        { "Um.", "." },
        { "um", "" },
        { "  uh \t UM\n", "" },
        { "wait  \t here", "Wait here." }, // spaces and tabs in any mix collapse
        { "one\ttwo", "One\ttwo." }, // a single tab stays
        { "so , yes ; no ! why ? ok .", "So, yes; no! why? ok." },
        { "a\t, b", "A\t, b." }, // only spaces before punctuation go
        { "list :", "List :" }, // a colon is not in the set, and ends without a full stop
        { "", "" },
        { " \n ", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextProcessor::process(c.input, {}, {}, allOn), c.expected) << shown(c.input);
}

TEST(TextProcessorTest, SmartPunctuationCapitalisesAndEndsWithAFullStopAfterALetterOrNumber)
{
    struct Case {
        QString input;
        QString expected;
    };
    const Case cases[] = {
        { "hello world!", "Hello world!" }, { "is it 42", "Is it 42." },
        { u"\u00DFig"_s, u"SSig."_s }, // the full upper-case mapping may be longer
        { u"\u00E9lan"_s, u"\u00C9lan."_s }, { "(aside)", "(aside)" }, { u"\"quoted\""_s, u"\"quoted\""_s },
        { u"smile \U0001F600"_s, u"Smile \U0001F600"_s },
        { u"\u0661\u0662"_s, u"\u0661\u0662."_s }, // Arabic-Indic digits are numbers
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextProcessor::process(c.input, {}, {}, allOn), c.expected) << shown(c.input);
}

TEST(TextProcessorTest, EachSettingTurnsOnlyItsOwnStepOff)
{
    const AppSettings noFillers { .removeFillers = false };
    EXPECT_EQ(TextProcessor::process("um  hello .", {}, {}, noFillers), "Um  hello .");
    const AppSettings noPunctuation { .smartPunctuation = false };
    EXPECT_EQ(TextProcessor::process("hello", {}, {}, noPunctuation), "hello");
    EXPECT_EQ(TextProcessor::process(" um  so ,", {}, {}, noPunctuation), "so,");
    EXPECT_EQ(TextProcessor::process("  um  hello  ", {}, {}, allOff), "um  hello");
}

TEST(TextProcessorTest, ASnippetReplacesADictationEqualToItsTrigger)
{
    const QList<Snippet> signOff { Snippet(" Sign Off ", " Kind regards ") };
    const QList<VocabularyEntry> dictionary { entry("kind", "KIND") };
    struct Case {
        QString input;
        QString expected;
    };
    const Case cases[] = {
        { "sign off", " Kind regards " }, // content as stored: no trimming, no full stop, no dictionary
        { "SIGN OFF", " Kind regards " },
        { u"  s\u00EDgn \u00F6ff \n"_s, " Kind regards " }, // diacritics are ignored, the text is trimmed
        { "um sign off", " Kind regards " }, // fillers go first
        { "sign off.", "Sign off." }, // punctuation counts
        { "sign off now", "Sign off now." },
        { "sign  off", " Kind regards " }, // the fillers step collapses the spaces first
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextProcessor::process(c.input, dictionary, signOff, allOn), c.expected) << shown(c.input);
    // Without it, inner spacing counts.
    EXPECT_EQ(TextProcessor::process("sign  off", {}, signOff, AppSettings { .removeFillers = false }), "Sign  off.");
}

TEST(TextProcessorTest, OnlyTheFirstSnippetWithAMatchingTriggerIsConsidered)
{
    EXPECT_EQ(TextProcessor::process("go", {}, { Snippet("GO", "first"), Snippet("go", "second") }, allOn), "first");
    // A blank content is ignored and no later snippet is tried.
    const QList<Snippet> blankFirst { Snippet("go", " \n"), Snippet("go", "second") };
    EXPECT_EQ(TextProcessor::process("go", {}, blankFirst, allOn), "Go.");
    EXPECT_EQ(TextProcessor::process("go", {}, { Snippet("stop", "no"), Snippet("go", "yes") }, allOn), "yes");
}

TEST(TextProcessorTest, SilenceNeverBecomesASnippet)
{
    const QList<Snippet> blankTriggers { Snippet("", "empty trigger"), Snippet(" \t", "blank trigger") };
    struct Case {
        QString input;
        AppSettings settings;
        QString expected;
    };
    const Case cases[] = {
        { "", allOn, "" },
        { "   ", allOff, "" },
        { "um uh", allOn, "" }, // empty once the fillers are gone
        { "uh.", allOn, "." },
        { "hello", allOn, "Hello." },
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextProcessor::process(c.input, {}, blankTriggers, c.settings), c.expected) << shown(c.input);
    // A blank trigger is skipped, not taken as the first match.
    EXPECT_EQ(TextProcessor::process("", {}, { Snippet("", "x"), Snippet("go", "y") }, allOn), "");
}

TEST(TextProcessorTest, DictionaryPhrasesAreReplacedAsWholeWordsIgnoringCase)
{
    struct Case {
        QList<VocabularyEntry> dictionary;
        QString input;
        QString expected;
    };
    const QList<VocabularyEntry> newYork { entry("new york", "New York") };
    const Case cases[] = {
        { newYork, "i love new york", "I love New York." },
        { newYork, "NEW YORK", "New York." },
        { newYork, "(new york)", "(New York)" },
        { newYork, "newyork", "Newyork." },
        { newYork, "new yorker", "New yorker." },
        { newYork, "new york_", "New york_" },
        { newYork, "new york2", "New york2." },
        { newYork, "um new york", "New York." },
        { { entry("new york", "New York"), entry("york", "Yorkshire") }, "new york and york",
            "New York and Yorkshire." },
        // The leftmost match wins over a longer one that starts later.
        { { entry("b c d", "X"), entry("a b", "Y") }, "a b c d", "Y c d." },
        { { entry("me ra", "Mira", { "meera" }) }, "hi meera and me ra", "Hi Mira and Mira." },
        { { entry("tovaly", "") }, "i love TOVALY", "I love tovaly." }, // the phrase is the preferred text
        // Replacements are inserted literally and never searched again.
        { { entry("price", "$1 \\1 \\ & $0") }, "the price", "The $1 \\1 \\ & $0." },
        { { entry("ai", "AI assistant") }, "ai and ai", "AI assistant and AI assistant." },
        { { entry("york", "new york"), entry("new york", "NYC") }, "york", "New york." },
        // Same length: the earlier entry wins every match.
        { { entry("ACME", "Acme Corp"), entry("acme", "ACME Inc") }, "acme and Acme", "Acme Corp and Acme Corp." },
        // Phrases are literal, punctuation and all; the guard looks only at the text around them.
        { { entry("c++", "C++") }, "i like c++ a lot", "I like C++ a lot." },
        { { entry("#tag", "#Tag") }, "a #tag not a#tag", "A #Tag not a#tag." },
        { { entry("a.b", "X") }, "axb a.b", "Axb X." },
        { { entry("(x)", "Y") }, "(x) (x", "Y (x." },
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextProcessor::process(c.input, c.dictionary, {}, allOn), c.expected) << shown(c.input);
}

TEST(TextProcessorTest, MatchingFollowsFullCaseFoldingAndKeepsTheOriginalOffsets)
{
    struct Case {
        QList<VocabularyEntry> dictionary;
        QString input;
        QString expected;
    };
    const Case cases[] = {
        { { entry(u"stra\u00DFe"_s, "Strasse") }, u"STRASSE strasse Stra\u00DFe STRA\u1E9EE"_s,
            "Strasse Strasse Strasse Strasse" },
        { { entry("strasse", "S") }, u"stra\u00DFe"_s, "S" },
        // A match may not end inside a folding's expansion.
        { { entry("s", "S") }, u"\u00DF ss s"_s, u"\u00DF ss S"_s },
        // Foldings that change the length before a match keep its range right.
        { { entry("ok", "OK") }, u"\u00DF ok \uFB03 ok \u0130 ok"_s, u"\u00DF OK \uFB03 OK \u0130 OK"_s },
        { { entry(u"\uFB01x"_s, "FIX") }, u"fix FIX \uFB01x"_s, "FIX FIX FIX" },
        { { entry("k", "kelvin") }, u"\u212A"_s, "kelvin" },
        { { entry(u"\u03C3\u03BF\u03C6\u03BF\u03C2"_s, "wise") }, u"\u03A3\u039F\u03A6\u039F\u03A3"_s, "wise" },
        // Beyond the BMP: a Deseret capital matches its small letter; an emoji is no word character.
        { { entry(u"\U00010400"_s, "X") }, u"\U00010428"_s, "X" },
        { { entry("a", "X") }, u"\U0001F600a\U0001F600 \U0001D7CEa"_s, u"\U0001F600X\U0001F600 \U0001D7CEa"_s },
    };
    for (const Case& c : cases)
        EXPECT_EQ(replaced(c.input, c.dictionary), c.expected) << shown(c.input);
}

TEST(TextProcessorTest, AgreesWithTheSingleAlternationOnSmallDictionaries)
{
    const QString cafeComposed = u"caf\u00E9"_s;
    const QString cafeDecomposed = u"cafe\u0301"_s;
    struct Case {
        QList<VocabularyEntry> dictionary;
        QString input;
    };
    const Case cases[] = {
        { { entry("new york", "New York"), entry("york", "Yorkshire") }, "new york and york, NEW YORK." },
        { { entry("b c d", "X"), entry("a b", "Y"), entry("c", "Z") }, "a b c d b c d c" },
        { { entry("ACME", "1"), entry("acme", "2"), entry("Acme", "3", { "acme co" }) }, "acme co acme" },
        { { entry("york", "new york"), entry("new york", "NYC") }, "york new york" },
        { { entry("price", "$1 \\1 $&"), entry("a|b", "pipe"), entry("x*", "star") }, "price a|b a x* xx" },
        { { entry(".net", "N"), entry("c++", "C"), entry("_a", "U") }, ".net asp.net c++ c+++ _a b_a" },
        // Canonically equivalent phrases: the alternative that matches is the
        // one spelled like the text, the replacement that of the first pair
        // equal ignoring case.
        { { entry(cafeComposed, "one"), entry(cafeDecomposed, "two") }, cafeDecomposed + " " + cafeComposed },
        { { entry(cafeDecomposed, "two"), entry(cafeComposed, "one") }, cafeComposed + " " + cafeDecomposed },
        // A combining mark is neither letter nor number, so the guard lets it follow a match.
        { { entry("cafe", "X") }, cafeDecomposed },
        // Same phrase in several entries, aliases ordered within an entry.
        { { entry("alpha", "A1", { "beta", "gamma" }), entry("gamma", "G", { "alpha" }) }, "gamma alpha beta" },
        { { entry("word", "W") }, u"word\u00A0word\u2028word\tword,word"_s },
        { { entry(u"\u00E9t\u00E9"_s, "summer") }, u"\u00C9T\u00C9 \u00E9t\u00E9s l'\u00E9t\u00E9"_s },
    };
    for (const Case& c : cases)
        EXPECT_EQ(replaced(c.input, c.dictionary), replacedByAlternation(c.input, c.dictionary)) << shown(c.input);
}

TEST(TextProcessorTest, AgreesWithTheSingleAlternationOnRandomDictionariesAndTexts)
{
    // Pieces where full and simple case folding agree, with composed and
    // decomposed accents, word characters and separators.
    const QStringList pieces { "a", "A", "b", "ab", "ba", u"\u00E9"_s, u"\u00C9"_s, u"e\u0301"_s, "1", "x-y", "_" };
    const QStringList joins { " ", "", "-", "_", ", ", "  " };
    std::mt19937 random(20240607);
    const auto pick = [&](const QStringList& from) {
        return from[std::uniform_int_distribution<qsizetype>(0, from.size() - 1)(random)];
    };
    const auto phrase = [&] {
        QString result = pick(pieces);
        for (int n = std::uniform_int_distribution<int>(0, 2)(random); n > 0; --n)
            result += pick({ " ", "" }) + pick(pieces);
        return result;
    };
    for (int round = 0; round < 400; ++round) {
        QList<VocabularyEntry> dictionary;
        for (int n = std::uniform_int_distribution<int>(1, 6)(random); n > 0; --n) {
            QStringList aliases;
            for (int a = std::uniform_int_distribution<int>(0, 2)(random); a > 0; --a)
                aliases.append(phrase());
            dictionary.append(entry(phrase(), u"<%1>"_s.arg(dictionary.size()), aliases));
        }
        QString text = pick(pieces);
        for (int n = std::uniform_int_distribution<int>(0, 12)(random); n > 0; --n)
            text += pick(joins) + pick(pieces);
        text = UnicodeText::trimmed(text);
        ASSERT_EQ(replaced(text, dictionary), replacedByAlternation(text, dictionary))
            << "round " << round << ": " << shown(text);
    }
}

TEST(TextProcessorTest, LargeDictionariesAreMatchedWholeWithTheSameRules)
{
    // Ten thousand entries, far beyond what one alternation pattern holds.
    QList<VocabularyEntry> dictionary;
    for (int i = 0; i < 10000; ++i) {
        const QStringList aliases = i % 3 == 0 ? QStringList { u"zed %1"_s.arg(i) } : QStringList {};
        dictionary.append(entry(u"zeta %1"_s.arg(i), u"Z%1"_s.arg(i), aliases));
    }
    dictionary[10] = entry("new york", "New York (early)");
    dictionary[5000] = entry("NEW YORK", "New York (late)");
    dictionary[9990] = entry("new york city", "NYC");
    dictionary[9999] = entry("last one", "Last", { u"fin\u00E1l \u00F6ne"_s });

    const QString text = u"zeta 0 then new york city, then new york and zeta 9998, zed 3 and FIN\u00C1L \u00D6NE;"
                         u" zeta 12345 zeta 10"_s;
    EXPECT_EQ(
        replaced(text, dictionary), "Z0 then NYC, then New York (early) and Z9998, Z3 and Last; zeta 12345 zeta 10");
}

TEST(TextProcessorTest, AThousandEntryDictionaryAgreesWithTheSingleAlternation)
{
    std::mt19937 random(7);
    const QStringList words { "new", "york", "city", "mira", "tovaly", "ai", "ok", "go", "set", "up" };
    const auto word = [&] { return words[std::uniform_int_distribution<qsizetype>(0, words.size() - 1)(random)]; };
    QList<VocabularyEntry> dictionary;
    for (int i = 0; i < 1000; ++i) {
        QString phrase = word();
        for (int n = std::uniform_int_distribution<int>(0, 3)(random); n > 0; --n)
            phrase += u' ' + word();
        dictionary.append(entry(phrase, u"<%1>"_s.arg(i), { word() + u'-' + word() }));
    }
    QString text = word();
    for (int i = 0; i < 200; ++i)
        text += (i % 7 == 0 ? u"-"_s : u" "_s) + word();
    EXPECT_EQ(replaced(text, dictionary), replacedByAlternation(text, dictionary));
}
