#include "engine/PocketSphinxSpeechAnalyzer.h"
#include "platform/ThreadHandOff.h"

#include "engine/PocketSphinxLookahead.h"
#include "engine/PocketSphinxWindowDecoding.h"
#include "engine/PocketSphinxWindowFeed.h"
#include "engine/PocketSphinxWindowReader.h"
#include "engine/PocketSphinxWindows.h"
#include "engine/VoiceActivity.h"
#include "platform/audio/AudioFileError.h"
#include "platform/audio/AudioFiles.h"
#include "platform/speech/SpeechRecognitionError.h"
#include "platform/speech/linux/SpeechAudioConverter.h"

#include <QCoreApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QThread>
#include <map>
#include <qcoro/qcorofuture.h>

// What the worker shares with the analyser: the cancel flag, and the way back
// to it on the main thread (the pointer is only touched there).
struct PocketSphinxSpeechAnalyzer::Shared {
    std::atomic<bool> cancelled { false };
    QPointer<PocketSphinxSpeechAnalyzer> analyzer;
};

PocketSphinxSpeechAnalyzer::PocketSphinxSpeechAnalyzer(std::shared_ptr<PocketSphinxRuntime> runtime,
    std::shared_ptr<PocketSphinxDecoderPool> decoders, std::shared_ptr<PocketSphinxLookahead> lookahead)
    : m_runtime(std::move(runtime))
    , m_decoders(std::move(decoders))
    , m_lookahead(std::move(lookahead))
    , m_shared(std::make_shared<Shared>())
{
    m_shared->analyzer = this;
}

PocketSphinxSpeechAnalyzer::~PocketSphinxSpeechAnalyzer()
{
    // The worker stops at its next check and finds no analyser to report to.
    m_shared->cancelled = true;
}

std::optional<QList<PocketSphinxDecoder::Stretch>> PocketSphinxSpeechAnalyzer::decodeWindow(PocketSphinxDecoder& decoder,
    std::span<const int16_t> window, qint64 start, const PocketSphinxDecoder::CepstralMean& earlier)
{
    return PocketSphinxWindowFeed(start, earlier).finish(decoder, window);
}

QList<SpeechAnalyzerVoice> PocketSphinxSpeechAnalyzer::voiceIn(std::span<const int16_t> window, qint64 start)
{
    QList<SpeechAnalyzerVoice> voice;
    const VoiceActivity activity(window, true);
    const double seconds = double(start) / SpeechAudioConverter::outputRate;
    for (const auto& [from, to] :
        activity.voicedParts(shortestVoiceSeconds, PocketSphinxWindows::pauseSeconds, shortestPitchedSeconds))
        voice.append({ seconds + from, seconds + to });
    return voice;
}

QList<SpeechAnalyzerVoice> PocketSphinxSpeechAnalyzer::voiceWithWords(
    const QList<SpeechAnalyzerVoice>& voice, const QList<std::pair<double, double>>& stretches)
{
    // Both in order: the stretches that end before a part also end before
    // the parts after it.
    QList<SpeechAnalyzerVoice> withWords;
    qsizetype next = 0; // the first stretch that may reach into the part
    for (const SpeechAnalyzerVoice& part : voice) {
        while (next < stretches.size() && stretches[next].second <= part.start)
            ++next;
        if (next < stretches.size() && stretches[next].first < part.end)
            withWords.append(part);
    }
    return withWords;
}

namespace {

using Stretches = PocketSphinxWindowDecoding::Stretches;

// Reads the windows of a recording again, in order and only as far as
// asked, each checked against where the first reading found it.
class WindowsReadAgain {
public:
    WindowsReadAgain(AudioFileReader& reader, const QList<qint64>& bounds)
        : m_windows(reader)
        , m_bounds(bounds)
    {
    }

    // The samples of the `window`th window, reading on to it: the windows
    // before it not read yet go to `passed`. None when the recording is no
    // longer what it was (or the window was passed already). Throws
    // AudioFileError when the file cannot be read.
    std::optional<std::vector<int16_t>> read(
        qsizetype window, const std::function<void(qsizetype, std::vector<int16_t>)>& passed)
    {
        while (m_next <= window) {
            std::optional<PocketSphinxWindowReader::Window> samples = m_windows.next();
            const qsizetype at = m_next++;
            if (!samples || samples->start != m_bounds[at]
                || qint64(samples->samples.size()) != m_bounds[at + 1] - m_bounds[at])
                return std::nullopt;
            if (at == window)
                return std::move(samples->samples);
            passed(at, std::move(samples->samples));
        }
        return std::nullopt;
    }

private:
    PocketSphinxWindowReader m_windows;
    const QList<qint64>& m_bounds;
    qsizetype m_next = 0; // the next window the reading reaches
};

// Decoding workers for `windows` windows: a few run side by side, each
// with a decoder of the pool, which lends at most `decoders` at once (a
// worker more would only wait for one).
int decodingWorkers(qsizetype windows, int decoders)
{
    const int parallel = std::clamp(QThread::idealThreadCount() - 1, 1, std::min(3, decoders));
    return int(std::min<qsizetype>(windows, parallel));
}

} // namespace

// The whole-file pass, on a worker thread. It owns what it works with, since
// the analyser may be gone before it ends, and reaches the analyser only
// through post(), on the main thread.
class PocketSphinxSpeechAnalyzer::Pass {
public:
    Pass(std::shared_ptr<Shared> shared, std::shared_ptr<PocketSphinxRuntime> runtime,
        std::shared_ptr<PocketSphinxDecoderPool> decoders, std::shared_ptr<AudioFileReader> reader,
        std::shared_ptr<PocketSphinxLookahead> lookahead, qint64 resumeAt)
        : m_shared(std::move(shared))
        , m_runtime(std::move(runtime))
        , m_decoders(std::move(decoders))
        , m_reader(std::move(reader))
        , m_lookahead(std::move(lookahead))
        , m_resumeAt(resumeAt)
        , m_stopped(
              [shared = m_shared, runtime = m_runtime] { return shared->cancelled.load() || runtime->stopping.load(); })
    {
    }

    void run() const;

private:
    struct Windows;
    struct Reuse;
    class ResultsInOrder;

    Windows readWindows(QList<qint64>& bounds) const;
    Reuse reuseWorkAhead(PocketSphinxWindowDecoding& decoding, const QList<PocketSphinxLookahead::Window>& parts) const;
    qsizetype resumedWindow(PocketSphinxWindowDecoding& decoding) const;
    int startDecoding(const std::shared_ptr<PocketSphinxWindowDecoding>& decoding) const;

    bool stopped() const { return m_stopped(); }
    // Calls `step` with the analyser on the main thread, if it is still there then.
    void post(std::function<void(PocketSphinxSpeechAnalyzer&)> step) const;
    void fail(const QString& text) const
    {
        post([text](auto& analyzer) { analyzer.finishResults(text); });
    }

    std::shared_ptr<Shared> m_shared;
    std::shared_ptr<PocketSphinxRuntime> m_runtime;
    std::shared_ptr<PocketSphinxDecoderPool> m_decoders;
    std::shared_ptr<AudioFileReader> m_reader;
    std::shared_ptr<PocketSphinxLookahead> m_lookahead; // the work done while the recording was written, if any
    qint64 m_resumeAt; // where it was asked to resume, in samples (0: at the start)
    std::function<bool()> m_stopped; // holds only the cancel flag and the runtime
};

// What the first reading of the recording found, besides where its windows lie.
struct PocketSphinxSpeechAnalyzer::Pass::Windows {
    bool read = false; // false when the pass stopped or failed while reading
    // The windows decoded ahead, where the same samples lie in the same
    // place: the part of each window that its decoding decodes (only when
    // there is work ahead).
    QList<PocketSphinxLookahead::Window> parts;
    // Where the windows hold speech, measured apart from their decoding.
    QList<SpeechAnalyzerVoice> voice;
};

// What the work ahead leaves to the pass; the windows it did not decode
// alike are left to decode here (PocketSphinxWindowDecoding::left).
struct PocketSphinxSpeechAnalyzer::Pass::Reuse {
    // The windows the work ahead searches again, and where among its windows.
    std::vector<std::optional<qsizetype>> searchedAhead;
    std::vector<bool> decodedAhead; // and those it decoded once
    // The voice of each window (PocketSphinxWindowFeed::voiceOf()): those
    // decoded ahead as the work ahead heard it, the others once they are
    // read here.
    std::vector<std::optional<PocketSphinxDecoder::CepstralMean>> voices;
    int reused = 0;
};

// Takes the windows' results in order and gives them to the analyser. A
// window is read again only when it is decoded here, a few windows ahead of
// the result taken next (so that a recording of any length is decoded
// holding only a few windows at once), or when its second search ahead
// failed: the windows decoded ahead give their results without being read
// again.
class PocketSphinxSpeechAnalyzer::Pass::ResultsInOrder {
public:
    // Gives the results of the windows from the `first`th on.
    ResultsInOrder(const Pass& pass, PocketSphinxWindowDecoding& decoding, Reuse reuse, int workers, qsizetype first)
        : m_pass(pass)
        , m_decoding(decoding)
        , m_windows(decoding.bounds.size() - 1)
        , m_ahead(2 * workers + 2)
        , m_reuse(std::move(reuse))
        , m_again(*pass.m_reader, decoding.bounds)
        , m_given(first)
        , m_reported(decoding.bounds[first])
    {
    }

    // Gives every window's results; false when the pass stopped or failed
    // (the failure given).
    bool giveAll();
    // Where every result given lies, start and end seconds, in order.
    const QList<std::pair<double, double>>& found() const { return m_found; }

private:
    bool mayWait() const;
    bool leftToProvideUpTo(qsizetype last) const;
    bool provideUpTo(qsizetype last);
    bool takeNext();
    std::optional<PocketSphinxDecoder::CepstralMean> voiceBefore(qsizetype window);
    void hear(qsizetype window, std::span<const int16_t> samples);
    void keep(qsizetype window, std::vector<int16_t> samples);
    std::optional<std::vector<int16_t>> read(qsizetype window);
    void giveAtHand();
    void recordingChanged() const
    {
        m_pass.fail(QStringLiteral("The recording changed while it was being transcribed."));
    }

    const Pass& m_pass;
    PocketSphinxWindowDecoding& m_decoding;
    const qsizetype m_windows;
    const qsizetype m_ahead; // how far past the result taken next windows are read for decoding
    Reuse m_reuse;
    WindowsReadAgain m_again;
    // Windows searched again ahead that the reading passed before their
    // result was taken, for a second search that failed.
    std::map<qsizetype, std::vector<int16_t>> m_kept;
    qsizetype m_given; // the window whose result is taken next
    // The voice heard in the recording before the window m_heardUpTo.
    PocketSphinxDecoder::CepstralMean m_heard;
    qsizetype m_heardUpTo = 0;
    size_t m_provided = 0; // of the windows left
    // The results at hand go to the caller together, before any wait.
    QList<SpeechAnalyzerResult> m_atHand;
    qint64 m_reported; // the samples whose results were given
    QList<std::pair<double, double>> m_found;
};

QCoro::Task<void> PocketSphinxSpeechAnalyzer::start(const QString& path)
{
    if (m_started)
        throw SpeechRecognitionError(QStringLiteral("The analysis has already been started."));
    std::unique_ptr<AudioFileReader> reader;
    try {
        reader = m_runtime->audioFiles->openFile(path);
    } catch (const AudioFileError& error) {
        throw SpeechRecognitionError(error.description());
    }
    m_started = true;
    // The work done while the recording was being written, if any.
    std::shared_ptr<PocketSphinxLookahead> lookahead = std::exchange(m_lookahead, nullptr);
    if (lookahead && lookahead->path() != path)
        lookahead.reset();
    m_worker = ThreadHandOff::run(*m_runtime->threads,
        [pass = Pass(m_shared, m_runtime, m_decoders, std::shared_ptr(std::move(reader)), lookahead, resumeAsked())] {
            pass.run();
        });
    co_return;
}

void PocketSphinxSpeechAnalyzer::Pass::run() const
{
    // However the pass ends, the work ahead ends with it.
    const auto endWorkAhead = qScopeGuard([&] {
        if (m_lookahead)
            m_lookahead->stop();
    });
    // The file is complete: the work ahead decodes its last windows while
    // the file is read here; what it did not decode is decoded here.
    if (m_lookahead)
        m_lookahead->handOver();

    // The recording is read a window at a time, so that a recording of any
    // length takes the same memory: first to know its windows, then again
    // as far as the windows left to decode here lie.
    auto decoding = std::make_shared<PocketSphinxWindowDecoding>();
    const auto endProvision = qScopeGuard([&] { decoding->endProvision(); });
    Windows windows = readWindows(decoding->bounds);
    if (!windows.read)
        return;
    Reuse reuse = reuseWorkAhead(*decoding, windows.parts);
    windows.parts.clear();
    const qsizetype first = resumedWindow(*decoding);
    post([reused = reuse.reused, from = decoding->bounds[first]](auto& analyzer) {
        analyzer.m_windowsReused = reused;
        if (from > 0) {
            analyzer.resumeFrom(from);
            analyzer.reachSeconds(double(from) / SpeechAudioConverter::outputRate, from);
        }
    });
    const int workers = startDecoding(decoding);

    ResultsInOrder results(*this, *decoding, std::move(reuse), workers, first);
    if (!results.giveAll())
        return;
    post([voice = voiceWithWords(windows.voice, results.found())](auto& analyzer) {
        analyzer.hearVoice(voice);
        analyzer.finishResults();
    });
}

void PocketSphinxSpeechAnalyzer::Pass::post(std::function<void(PocketSphinxSpeechAnalyzer&)> step) const
{
    if (QCoreApplication* app = QCoreApplication::instance()) {
        ThreadHandOff::post(app, [shared = m_shared, step = std::move(step)] {
            if (shared->analyzer)
                step(*shared->analyzer);
        });
    }
}

// The first reading of the recording: where its windows lie (into
// `bounds`: the start of each, then the end), what the work ahead may have
// decoded of them, and where they hold speech.
PocketSphinxSpeechAnalyzer::Pass::Windows PocketSphinxSpeechAnalyzer::Pass::readWindows(QList<qint64>& bounds) const
{
    Windows found;
    // The windows the work ahead decoded while the recording was written,
    // with the voice it measured in them.
    const QList<PocketSphinxLookahead::Window> measured
        = m_lookahead ? m_lookahead->decodedWindows() : QList<PocketSphinxLookahead::Window>();
    qsizetype known = 0;
    try {
        PocketSphinxWindowReader windows(*m_reader);
        while (const std::optional<PocketSphinxWindowReader::Window> window = windows.next()) {
            if (stopped())
                return found;
            bounds.append(window->start);
            if (m_lookahead)
                found.parts.append(PocketSphinxLookahead::Window::partOf(window->samples, window->start));
            // Where the window holds speech, for the caller to see that no
            // window's words were lost; measured already in the same window
            // of the same samples decoded ahead.
            while (known < measured.size() && measured[known].windowStart < window->start)
                ++known;
            if (known < measured.size() && measured[known].voicedParts
                && measured[known].sameWindowAs(found.parts.last()))
                found.voice += *measured[known].voicedParts;
            else
                found.voice += voiceIn(window->samples, window->start);
        }
        bounds.append(windows.position());
    } catch (const AudioFileError& error) {
        fail(error.description());
        return found;
    }
    found.read = true;
    return found;
}

// Takes over what the work ahead decoded of the windows, whose `parts` are
// as this pass reads them. A window decoded ahead is reused only when its
// decoding started from the voice heard before it, known while every window
// before it was decoded ahead.
PocketSphinxSpeechAnalyzer::Pass::Reuse PocketSphinxSpeechAnalyzer::Pass::reuseWorkAhead(
    PocketSphinxWindowDecoding& decoding, const QList<PocketSphinxLookahead::Window>& parts) const
{
    const qsizetype windows = decoding.bounds.size() - 1;
    // What the windows decode is known, and hashed, while the work ahead
    // finishes its last window.
    decoding.results.resize(size_t(windows));
    Reuse reuse { std::vector<std::optional<qsizetype>>(size_t(windows)), std::vector<bool>(size_t(windows)),
        std::vector<std::optional<PocketSphinxDecoder::CepstralMean>>(size_t(windows)) };
    if (m_lookahead)
        m_lookahead->recordingEnded(decoding.bounds.last());
    const QList<PocketSphinxLookahead::Window> ready
        = m_lookahead ? m_lookahead->finish() : QList<PocketSphinxLookahead::Window>();
    qsizetype match = 0;
    std::optional<PocketSphinxDecoder::CepstralMean> earlier = PocketSphinxDecoder::CepstralMean();
    for (qsizetype window = 0; window < windows; ++window) {
        const qint64 start = parts.isEmpty() ? 0 : parts[window].start;
        while (match < ready.size() && ready[match].start < start)
            ++match;
        const bool again = decoding.searchedAgain(window);
        const bool same = match < ready.size() && ready[match].decodesLike(parts[window]);
        std::optional<PocketSphinxDecoder::CepstralMean>& voice = reuse.voices[size_t(window)];
        if (same)
            voice = ready[match].voice;
        const bool startedAlike = earlier && same && ready[match].earlier == *earlier;
        earlier = earlier && voice ? std::optional(PocketSphinxWindowFeed::followedBy(*earlier, *voice)) : std::nullopt;
        if (startedAlike && (!again || ready[match].searchedAgain)) {
            if (again)
                reuse.searchedAhead[size_t(window)] = match;
            else
                decoding.results[size_t(window)] = ready[match].stretches;
            reuse.decodedAhead[size_t(window)] = !again;
            ++reuse.reused;
        } else {
            decoding.left.push_back(window);
        }
    }
    return reuse;
}

// The window where the pass was asked to resume, whose start is where a
// window of this reading starts (without work ahead, which heard the whole
// recording): the windows before it are left out of the decoding. Else the
// first window.
qsizetype PocketSphinxSpeechAnalyzer::Pass::resumedWindow(PocketSphinxWindowDecoding& decoding) const
{
    const QList<qint64>& bounds = decoding.bounds;
    if (m_resumeAt <= 0 || m_lookahead || bounds.size() < 2)
        return 0;
    const auto found = std::lower_bound(bounds.cbegin(), bounds.cend() - 1, m_resumeAt);
    if (found == bounds.cend() - 1 || *found != m_resumeAt)
        return 0;
    const qsizetype first = found - bounds.cbegin();
    std::erase_if(decoding.left, [first](qsizetype window) { return window < first; });
    return first;
}

// Starts the workers that decode the windows left, each with a decoder of
// the pool, on the runtime's threads: how many.
int PocketSphinxSpeechAnalyzer::Pass::startDecoding(const std::shared_ptr<PocketSphinxWindowDecoding>& decoding) const
{
    decoding->stopped = m_stopped;
    decoding->decoders = m_decoders;
    // Without work ahead (a recording an earlier run left, which may be
    // hours long) one worker decodes: it holds one decoder of the pool, the
    // one kept ready for a dictation, beside the one that searches twice,
    // which most windows of a long recording take one at a time anyway. The
    // recovery then takes no more memory than a dictation.
    const int workers
        = decodingWorkers(qsizetype(decoding->left.size()), m_lookahead ? m_decoders->loadLimit() : 1);
    decoding->startWorkers(workers, [decoding, runtime = m_runtime](std::function<void()> work) {
        ThreadHandOff::start(*runtime->threads, [decoding, work = std::move(work)] { work(); });
    });
    return workers;
}

bool PocketSphinxSpeechAnalyzer::Pass::ResultsInOrder::giveAll()
{
    try {
        for (; m_given < m_windows; ++m_given) {
            if (mayWait())
                giveAtHand();
            if (!provideUpTo(m_given + m_ahead) || !takeNext())
                return false;
        }
    } catch (const AudioFileError& error) {
        m_pass.fail(error.description());
        return false;
    }
    giveAtHand();
    return true;
}

// Whether taking the next result may wait: for windows to read here first,
// or for a result that is not there yet.
bool PocketSphinxSpeechAnalyzer::Pass::ResultsInOrder::mayWait() const
{
    const std::optional<qsizetype> searched = m_reuse.searchedAhead[size_t(m_given)];
    return leftToProvideUpTo(m_given + m_ahead)
        || !(searched ? m_pass.m_lookahead->secondSearchEnded(*searched) : m_reuse.decodedAhead[size_t(m_given)]);
}

bool PocketSphinxSpeechAnalyzer::Pass::ResultsInOrder::leftToProvideUpTo(qsizetype last) const
{
    return m_provided < m_decoding.left.size() && m_decoding.left[m_provided] <= last;
}

// Reads the windows left to decode here, up to the `last`th, and gives them
// to the decoding workers with the voice heard before each; false when the
// pass stopped or the recording changed (the failure given).
bool PocketSphinxSpeechAnalyzer::Pass::ResultsInOrder::provideUpTo(qsizetype last)
{
    for (; leftToProvideUpTo(last); ++m_provided) {
        const qsizetype window = m_decoding.left[m_provided];
        const std::optional<PocketSphinxDecoder::CepstralMean> before = voiceBefore(window);
        std::optional<std::vector<int16_t>> samples = before ? read(window) : std::nullopt;
        if (m_pass.stopped())
            return false;
        if (!samples) {
            recordingChanged();
            return false;
        }
        hear(window, *samples);
        m_decoding.provide(window, std::move(*samples), *before);
    }
    return true;
}

// Takes the next window's result, waiting for it, to the results at hand;
// false when the pass stopped or failed (the failure given).
bool PocketSphinxSpeechAnalyzer::Pass::ResultsInOrder::takeNext()
{
    const std::optional<qsizetype> searched = m_reuse.searchedAhead[size_t(m_given)];
    std::optional<Stretches> stretches
        = searched ? m_pass.m_lookahead->waitForSecondSearch(*searched) : m_decoding.take(m_given);
    // A second search ahead that failed is done again here.
    if (searched && !stretches && !m_pass.stopped()) {
        const std::optional<PocketSphinxDecoder::CepstralMean> before = voiceBefore(m_given);
        const auto kept = m_kept.find(m_given);
        std::optional<std::vector<int16_t>> samples = !before ? std::nullopt
            : kept != m_kept.end()                            ? std::move(kept->second)
                                                              : read(m_given);
        if (!samples && !m_pass.stopped()) {
            recordingChanged();
            return false;
        }
        if (samples) {
            hear(m_given, *samples);
            stretches = m_decoding.decodeWithSecondSearch(m_given, *samples, *before);
        }
    }
    m_kept.erase(m_given);
    if (m_pass.stopped())
        return false;
    if (!stretches) {
        m_pass.fail(m_decoding.failure().value_or(QStringLiteral("Speech recognition failed.")));
        return false;
    }
    for (const auto& stretch : *stretches) {
        m_atHand.append({ stretch.text, stretch.start, stretch.end - stretch.start, true });
        m_found.append({ stretch.start, stretch.end });
    }
    return true;
}

// The voice heard in the recording before the `window`th window, which its
// decoding starts from (see PocketSphinxWindowFeed): the windows before it
// are heard in order, each as the work ahead heard it or as it was read
// here; a window neither heard nor read yet is read for it. None when the
// recording changed.
std::optional<PocketSphinxDecoder::CepstralMean> PocketSphinxSpeechAnalyzer::Pass::ResultsInOrder::voiceBefore(
    qsizetype window)
{
    for (; m_heardUpTo < window; ++m_heardUpTo) {
        if (!m_reuse.voices[size_t(m_heardUpTo)]) {
            const std::optional<std::vector<int16_t>> samples = read(m_heardUpTo);
            if (!samples)
                return std::nullopt;
            hear(m_heardUpTo, *samples);
        }
        m_heard = PocketSphinxWindowFeed::followedBy(std::move(m_heard), *m_reuse.voices[size_t(m_heardUpTo)]);
    }
    return m_heard;
}

// The voice of a window read here that the work ahead did not hear, for the
// windows after it (the recording's last has none).
void PocketSphinxSpeechAnalyzer::Pass::ResultsInOrder::hear(qsizetype window, std::span<const int16_t> samples)
{
    if (!m_reuse.voices[size_t(window)] && window + 1 < m_windows)
        m_reuse.voices[size_t(window)] = PocketSphinxWindowFeed::voiceOf(m_pass.m_decoders->model(), samples);
}

// A window the reading passed: heard, and kept when its second search ahead
// may still fail before its result is taken.
void PocketSphinxSpeechAnalyzer::Pass::ResultsInOrder::keep(qsizetype window, std::vector<int16_t> samples)
{
    hear(window, samples);
    if (window >= m_given && m_reuse.searchedAhead[size_t(window)])
        m_kept[window] = std::move(samples);
}

std::optional<std::vector<int16_t>> PocketSphinxSpeechAnalyzer::Pass::ResultsInOrder::read(qsizetype window)
{
    return m_again.read(
        window, [this](qsizetype passed, std::vector<int16_t> samples) { keep(passed, std::move(samples)); });
}

// Gives the results at hand, and how far the windows whose results are
// given reach into the recording.
void PocketSphinxSpeechAnalyzer::Pass::ResultsInOrder::giveAtHand()
{
    const qint64 reached = m_decoding.bounds[m_given];
    if (m_atHand.isEmpty() && reached == m_reported)
        return;
    m_reported = reached;
    m_pass.post([results = std::exchange(m_atHand, {}), reached](auto& analyzer) {
        analyzer.deliverResults(results);
        analyzer.reachSeconds(double(reached) / SpeechAudioConverter::outputRate, reached);
    });
}

QCoro::Task<void> PocketSphinxSpeechAnalyzer::cancelAndFinishNow()
{
    m_shared->cancelled = true;
    QPointer<PocketSphinxSpeechAnalyzer> self(this);
    if (m_started && !m_worker.isFinished()) {
        QFuture<void> worker = m_worker;
        co_await worker;
        ThreadHandOff::finished(*m_runtime->threads);
    }
    if (self)
        finishResults();
}
