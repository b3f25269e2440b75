// The list pages with a long library, as a person uses them every day: opening
// the page, typing a character into its search, and scrolling to its end.
// Each figure is the main thread's work until the page has settled (laid out
// and painted, offscreen).
#include "StoreFixture.h"
#include "ManualClock.h"
#include "views/TovDictionaryView.h"
#include "views/TovHistoryView.h"
#include "views/TovSearchField.h"
#include "views/TovSnippetsView.h"

#include <QApplication>
#include <QJsonDocument>
#include <QLineEdit>
#include <QScrollBar>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

const QSize pageSize(900, 700);

// The store over the test doubles, outside any test.
class BenchStore : public StoreFixture {
public:
    explicit BenchStore(const AppSnapshot& library)
    {
        writeLibrary(QJsonDocument(library.toJson()).toJson());
        makeStore();
    }

private:
    void TestBody() override { }
};

// Words of everyday dictations; texts of 3 to 90 of them, some in two
// paragraphs, so that cards differ in height as they do in use.
QString dictationText(int index)
{
    static const QStringList words = QStringLiteral(
        "send the café notes to Mira and Jonas before Thursday review then book room ask whether budget "
        "numbers need another pass remember call dentist about appointment next week draft reply Sam "
        "plan for tomorrow finish slides quarterly update")
                                         .split(QLatin1Char(' '));
    quint32 seed = quint32(index) * 2654435761u + 12345u;
    const int count = 3 + int(seed % 88);
    QStringList text;
    for (int i = 0; i < count; ++i) {
        seed = seed * 1664525u + 1013904223u;
        text.append(words.at(int((seed >> 8) % quint32(words.size()))));
    }
    if (index % 7 == 0 && count > 10)
        text[count / 2].append(QLatin1Char('\n'));
    return QStringLiteral("Dictation %1: ").arg(index) + text.join(QLatin1Char(' '));
}

AppSnapshot history(int records)
{
    AppSnapshot library;
    const QDateTime newest(QDate(2025, 3, 14), QTime(9, 26), Qt::UTC);
    library.history.reserve(records);
    for (int i = records; i >= 1; --i)
        library.history.append(
            TranscriptRecord(newest.addSecs(-97LL * (records - i)), dictationText(i), 1.5 + (i % 600) / 10.0));
    return library;
}

AppSnapshot vocabulary(int entries)
{
    AppSnapshot library;
    for (int i = 1; i <= entries; ++i)
        library.vocabulary.append(VocabularyEntry(QUuid::createUuid(), QStringLiteral("spoken name %1").arg(i),
            QStringLiteral("Name %1").arg(i), { QStringLiteral("alias %1").arg(i) }));
    return library;
}

AppSnapshot snippets(int count)
{
    AppSnapshot library;
    for (int i = 1; i <= count; ++i)
        library.snippets.append(Snippet(QStringLiteral("trigger %1").arg(i), dictationText(i)));
    return library;
}

AppSnapshot library(const QString& page, int items)
{
    if (page == QLatin1String("history"))
        return history(items);
    if (page == QLatin1String("dictionary"))
        return vocabulary(items);
    return snippets(items);
}

std::unique_ptr<TovPageFrame> makePage(const QString& page, AppStore& store)
{
    std::unique_ptr<TovPageFrame> made;
    if (page == QLatin1String("history"))
        made = std::make_unique<TovHistoryView>(store);
    else if (page == QLatin1String("dictionary"))
        made = std::make_unique<TovDictionaryView>(store);
    else
        made = std::make_unique<TovSnippetsView>(store);
    made->resize(pageSize);
    made->show();
    ManualClock::settle();
    return made;
}

TovSearchField* searchField(TovPageFrame& page)
{
    return page.findChild<TovSearchField*>();
}

// Scrolls to the very end, as dragging the scroll bar to its end again and
// again would, until the end stays put; answers the number of drags.
int scrollToEnd(TovPageFrame& page)
{
    QScrollBar* bar = page.verticalScrollBar();
    int drags = 0;
    for (int stable = 0; stable < 2 && drags < 100000;) {
        const int maximum = bar->maximum();
        const bool atEnd = bar->value() == maximum;
        bar->setValue(maximum);
        ++drags;
        ManualClock::settle();
        stable = atEnd && bar->maximum() == maximum && bar->value() == maximum ? stable + 1 : 0;
    }
    return drags;
}

void BM_OpenPage(benchmark::State& state, const QString& page)
{
    BenchStore store(library(page, int(state.range(0))));
    for (auto _ : state) {
        auto opened = makePage(page, store.store());
        state.PauseTiming();
        opened.reset();
        ManualClock::settle();
        state.ResumeTiming();
    }
}

// One keystroke: a character typed into the empty search, or taken out again.
void BM_SearchKeystroke(benchmark::State& state, const QString& page)
{
    BenchStore store(library(page, int(state.range(0))));
    auto opened = makePage(page, store.store());
    QLineEdit* field = searchField(*opened)->lineEdit();
    field->setFocus();
    bool typed = false;
    for (auto _ : state) {
        if (typed)
            field->backspace();
        else
            field->insert(QStringLiteral("e"));
        typed = !typed;
        ManualClock::settle();
    }
}

void BM_ScrollToEnd(benchmark::State& state, const QString& page)
{
    BenchStore store(library(page, int(state.range(0))));
    int drags = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto opened = makePage(page, store.store());
        state.ResumeTiming();
        drags = scrollToEnd(*opened);
        state.PauseTiming();
        opened.reset();
        ManualClock::settle();
        state.ResumeTiming();
    }
    state.counters["drags"] = drags;
}

// One step of the scroll wheel in the middle of the list.
void BM_ScrollStep(benchmark::State& state, const QString& page)
{
    BenchStore store(library(page, int(state.range(0))));
    auto opened = makePage(page, store.store());
    QScrollBar* bar = opened->verticalScrollBar();
    scrollToEnd(*opened);
    bar->setValue(bar->maximum() / 2);
    ManualClock::settle();
    int direction = 1;
    for (auto _ : state) {
        bar->setValue(bar->value() + direction * 120);
        direction = -direction;
        ManualClock::settle();
    }
}

} // namespace

BENCHMARK_CAPTURE(BM_OpenPage, history, QStringLiteral("history"))
    ->Arg(1200)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchKeystroke, history, QStringLiteral("history"))
    ->Arg(1200)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScrollToEnd, history, QStringLiteral("history"))
    ->Arg(1200)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScrollStep, history, QStringLiteral("history"))
    ->Arg(1200)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenPage, dictionary, QStringLiteral("dictionary"))->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchKeystroke, dictionary, QStringLiteral("dictionary"))
    ->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScrollToEnd, dictionary, QStringLiteral("dictionary"))
    ->Arg(5000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenPage, snippets, QStringLiteral("snippets"))->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchKeystroke, snippets, QStringLiteral("snippets"))
    ->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScrollToEnd, snippets, QStringLiteral("snippets"))
    ->Arg(5000)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // The pages render offscreen, on a screen of their own.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
