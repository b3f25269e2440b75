// Clean-up of one dictation: a transcript of about 200 words against
// dictionaries of growing size (goal: at most 5 ms with 10,000 entries).
#include "core/Models.h"
#include "core/TextProcessor.h"
#include "core/VocabularyEntry.h"

#include <QStringList>
#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

// A made-up name or term, different for every number.
QString term(int n)
{
    static const char* const syllables[]
        = { "ka", "lo", "mi", "ra", "ve", "tan", "sor", "el", "qui", "dro", "ne", "pa" };
    QString result;
    do {
        result += QString::fromLatin1(syllables[n % 12]);
        n /= 12;
    } while (n > 0);
    return result;
}

const QStringList commonWords { "the", "and", "to", "of", "a", "in", "that", "is", "it", "for", "on", "with", "as",
    "we", "be", "at", "this", "have", "from", "or", "will", "by", "not", "but", "what", "all", "so", "can", "if",
    "about", "our", "meeting", "team", "next", "week", "project", "send", "email", "call", "notes", "update" };

// Entries like a long-used dictionary: names of one or two words, every third
// with a spoken variant, a few with accents, and some common words among them.
QList<VocabularyEntry> dictionary(int size)
{
    QList<VocabularyEntry> entries;
    entries.reserve(size);
    for (int i = 0; i < size; ++i) {
        QString phrase = i % 2 ? term(i) : term(i) + u' ' + term(i * 7 + 3);
        if (i % 50 == 0)
            phrase = commonWords[(i / 50) % commonWords.size()] + u' ' + term(i);
        if (i % 97 == 0)
            phrase += u"\u00E9"_s;
        const QStringList aliases = i % 3 == 0 ? QStringList { term(i + 100000) } : QStringList {};
        entries.append(VocabularyEntry(QUuid::createUuid(), phrase, phrase.toUpper(), aliases));
    }
    return entries;
}

// About 200 words: common words with fillers, punctuation and, when the
// dictionary has them, a dozen of its phrases.
QString transcript(const QList<VocabularyEntry>& entries)
{
    QStringList words;
    for (int i = 0; words.size() < 200; ++i) {
        if (i % 17 == 5 && !entries.isEmpty())
            words.append(entries[(i * 811) % entries.size()].phrase);
        else if (i % 23 == 11)
            words.append(u"um"_s);
        else
            words.append(commonWords[(i * 13) % commonWords.size()] + (i % 19 == 0 ? u","_s : QString()));
    }
    return words.join(u' ');
}

void cleanUp(benchmark::State& state)
{
    const QList<VocabularyEntry> entries = dictionary(int(state.range(0)));
    const QString text = transcript(entries);
    QList<Snippet> snippets;
    for (int i = 0; i < 50; ++i)
        snippets.append(Snippet(term(i + 5000), u"Snippet %1"_s.arg(i)));
    const AppSettings settings;
    for (auto _ : state)
        benchmark::DoNotOptimize(TextProcessor::process(text, entries, snippets, settings));
}

} // namespace

BENCHMARK(cleanUp)->Arg(0)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
