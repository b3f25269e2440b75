// Load and save of a library with a long history: the whole file is read,
// decoded, encoded and written in one piece at every load and every save.
#include "core/LocalRepository.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Builds a snapshot with `records` history entries plus a fixed 200 vocabulary entries, 200
// snippets and a 20,000-character scratchpad, so only the history grows with the argument.
AppSnapshot largeLibrary(int records)
{
    AppSnapshot snapshot;
    const QDateTime start(QDate(2024, 1, 1), QTime(8, 0), Qt::UTC);
    snapshot.history.reserve(records);
    for (int i = 0; i < records; ++i) {
        // Entries are 97 seconds apart; durations cycle through 1.5 to 61.4 in steps of 0.1 (i =
        // 599 gives 1.5 + 59.9).
        snapshot.history.append(TranscriptRecord(start.addSecs(qint64(i) * 97),
            QStringLiteral("Dictation number %1: send the caf\u00E9 notes to Mira and Jonas before the 3/4 review, "
                           "then book the room.")
                .arg(i),
            1.5 + (i % 600) / 10.0));
    }
    for (int i = 0; i < 200; ++i) {
        snapshot.vocabulary.append(VocabularyEntry(QUuid::createUuid(), QStringLiteral("spoken %1").arg(i),
            QStringLiteral("Name%1").arg(i), { QStringLiteral("alias %1").arg(i) }));
        snapshot.snippets.append(Snippet(QStringLiteral("trigger %1").arg(i), QStringLiteral("content %1").arg(i)));
    }
    snapshot.scratchpad = QString(20000, u'x');
    return snapshot;
}

void BM_SaveLibrary(benchmark::State& state)
{
    QTemporaryDir temporary;
    // Each benchmark gets its own temporary directory, removed when the function returns.
    const LocalRepository repository(QUrl::fromLocalFile(temporary.path() + QStringLiteral("/Tovaly/library.json")));
    const AppSnapshot snapshot = largeLibrary(int(state.range(0)));
    // Every iteration writes the same snapshot over the same file.
    for (auto _ : state)
        repository.save(snapshot);
    // Reports the file's size after the last save.
    state.counters["bytes"] = double(QFileInfo(repository.filePath()).size());
}

void BM_LoadLibrary(benchmark::State& state)
{
    QTemporaryDir temporary;
    const LocalRepository repository(QUrl::fromLocalFile(temporary.path() + QStringLiteral("/Tovaly/library.json")));
    // The file is written once, outside the timed loop, so only loads are measured.
    repository.save(largeLibrary(int(state.range(0))));
    for (auto _ : state) {
        AppSnapshot loaded = repository.load();
        // Keeps the compiler from discarding the loaded snapshot.
        benchmark::DoNotOptimize(loaded);
    }
}

} // namespace

BENCHMARK(BM_SaveLibrary)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadLibrary)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
