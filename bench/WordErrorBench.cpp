// Word errors of the whole-file pass on held-out speech: PocketSphinx's own
// test recordings (and its read sentences one after the other in one clip)
// and festival's voice reading the app bench's passages, as they are and
// under a microphone's hiss (pink noise at -45 dBFS), the clips of each
// microphone one after the other as a user dictates them. Each clip
// is transcribed five ways: by a decoder of the library's own settings over
// the whole clip at once, in its batch mode (the reference the pass is held
// to); by the app's decoder over the whole clip at once; cut into the pass's
// windows, each decoded at once with the cepstral mean of the whole window;
// by the pass over the
// finished file, which decodes each window as it would arrive; and by the
// pass after the work ahead followed the file while it was written. A table:
// clip, reference words, errors of each, and the totals.
//   WordErrorBench [--quick] [--pass-only] [--real-time] [--verbose]
//     --quick: the test recordings only; --pass-only: the pass alone;
//     --real-time: the work ahead follows a file written as fast as speech,
//     and the column "then" is the time the pass takes after the file's end;
//     --verbose: the texts too
#include "RealSpeechSupport.h"
#include "engine/PocketSphinxSpeech.h"
#include "engine/PocketSphinxWindows.h"
#include "platform/audio/linux/SndfileAudioFiles.h"
#include "platform/speech/SpeechRecognitionError.h"
#include "platform/speech/linux/PocketSphinxDecoder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <pocketsphinx.h>
#include <sphinxbase/err.h>

namespace {

constexpr int rate = 16000;
const AudioFormat mono16k { rate, 1 };

struct Clip {
    QString name;
    QString reference;
    QList<float> audio;
};

const char* const passages[] = {
    "Please send the quarterly report to the finance team before noon tomorrow.",
    "The weather will be sunny in the morning with showers later in the afternoon. "
    "Remind me to call my sister when I get home from work.",
    "We need three more chairs and a table for the meeting on Thursday. "
    "The new office opens next month and everyone will have a desk by the window. "
    "Could you book a room for ten people and order lunch for the whole group. "
    "I will be travelling on Monday so please keep the notes short and clear. "
    "Thank you all for the hard work this year and enjoy the holidays.",
};

// Long fluent speech: the passages above read in one go, and more. Under the
// hiss the pauses between its sentences are too short to cut at, so its
// windows are cut by their length.
const char* const longPassageEnd = "The printer on the second floor is out of paper again and the spare boxes are "
                                   "in the storage room. "
                                   "Our client in Lisbon asked for the contract to be signed by the end of the week. "
                                   "Let us move the weekly call to Wednesday afternoon because half of the team is "
                                   "away on Tuesday. "
                                   "The budget for the spring campaign was approved and the designers can start on "
                                   "the posters. "
                                   "Please remember to water the plants in the lobby and to lock the back door when "
                                   "you leave.";

QStringList passageTexts()
{
    QStringList texts;
    for (const char* passage : passages)
        texts.append(QString::fromUtf8(passage));
    texts.append(texts.join(QLatin1Char(' ')) + QLatin1Char(' ') + QString::fromUtf8(longPassageEnd));
    return texts;
}

QList<Clip> clips(const QString& folder, bool quick)
{
    QList<Clip> clips;
    QFile transcription(RealSpeech::testDataPath("librivox/transcription"));
    if (transcription.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : transcription.readAll().split('\n')) {
            const QString text = QString::fromUtf8(line);
            const qsizetype open = text.lastIndexOf(QLatin1Char('('));
            if (open < 0)
                continue;
            const QString id = text.mid(open + 1, text.lastIndexOf(QLatin1Char(')')) - open - 1);
            QString reference = text.left(open);
            reference.remove(QStringLiteral("<s>")).remove(QStringLiteral("</s>"));
            const auto reader = SndfileAudioFiles().openFile(RealSpeech::testDataPath("librivox/" + id + ".wav"));
            clips.append({ id.right(4), reference.simplified(), reader->read(reader->length()).samples() });
        }
    }
    if (clips.size() > 1) {
        // The same reader's sentences dictated in one go, a pause between them.
        const QList<float> pause(rate * 4 / 5, 0.0f);
        Clip together { QStringLiteral("%1-%2").arg(clips.first().name, clips.last().name), QString(), pause };
        for (const Clip& clip : std::as_const(clips)) {
            together.reference += QLatin1Char(' ') + clip.reference;
            together.audio += clip.audio + pause;
        }
        together.reference = together.reference.simplified();
        clips.append(together);
    }
    clips.append({ "goforward", "go forward ten meters", RealSpeech::readRaw16(RealSpeech::testDataPath("goforward.raw")) });
    if (quick)
        return clips;
    int index = 0;
    for (const QString& passage : passageTexts()) {
        const QString name = QStringLiteral("passage-%1").arg(++index);
        const QString path = RealSpeech::synthesise(passage, folder, name);
        if (path.isEmpty()) {
            std::fprintf(stderr, "festival is missing: the passages are left out\n");
            break;
        }
        const auto reader = SndfileAudioFiles().openFile(path);
        // A moment of the room before and after, as a dictation has.
        const QList<float> room(rate / 2, 0.0f);
        clips.append({ name, passage, room + reader->read(reader->length()).samples() + room });
    }
    return clips;
}

std::vector<int16_t> samplesOf(const QList<float>& audio)
{
    std::vector<int16_t> samples;
    for (const float sample : audio)
        samples.push_back(int16_t(std::clamp(sample, -1.0f, 1.0f) * 32767.0f));
    return samples;
}

QString wordsAtOnce(PocketSphinxDecoder& decoder, std::span<const int16_t> samples)
{
    if (!decoder.decodeWhole(samples))
        return QStringLiteral("(failed)");
    QStringList words;
    for (const auto& word : decoder.words())
        words.append(word.text);
    return words.join(QLatin1Char(' '));
}

// A decoder with the library's own settings (the model's dictionary, both
// search passes, no limit on hypotheses) decoding each clip in one go with
// batch normalisation: what a plain decode of a recording gives.
class LibraryDecoder {
public:
    explicit LibraryDecoder(const PocketSphinxModel& model)
    {
        err_set_logfp(nullptr);
        const QByteArray hmm = QFile::encodeName(model.acousticModelPath());
        const QByteArray lm = QFile::encodeName(model.languageModelPath());
        const QByteArray dict = QFile::encodeName(model.dictionaryPath());
        m_config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(), "-lm", lm.constData(), "-dict",
            dict.constData(), nullptr);
        m_decoder = m_config ? ps_init(m_config) : nullptr;
    }
    ~LibraryDecoder()
    {
        if (m_decoder)
            ps_free(m_decoder);
        if (m_config)
            cmd_ln_free_r(m_config);
    }
    LibraryDecoder(const LibraryDecoder&) = delete;
    LibraryDecoder& operator=(const LibraryDecoder&) = delete;

    QString decode(std::span<const int16_t> samples)
    {
        if (!m_decoder || ps_start_utt(m_decoder) < 0)
            return QStringLiteral("(failed)");
        ps_process_raw(m_decoder, samples.data(), samples.size(), FALSE, TRUE);
        ps_end_utt(m_decoder);
        const char* hypothesis = ps_get_hyp(m_decoder, nullptr);
        return QString::fromUtf8(hypothesis ? hypothesis : "");
    }

private:
    cmd_ln_t* m_config = nullptr;
    ps_decoder_t* m_decoder = nullptr;
};

QString windowsAtOnce(PocketSphinxDecoder& decoder, const std::vector<int16_t>& samples)
{
    QList<qint64> bounds = PocketSphinxWindows::windowCuts(samples);
    bounds.prepend(0);
    bounds.append(qint64(samples.size()));
    QString text;
    for (qsizetype window = 0; window + 1 < bounds.size(); ++window) {
        const auto part = PocketSphinxWindows::decodedPart(
            std::span(samples).subspan(size_t(bounds[window]), size_t(bounds[window + 1] - bounds[window])));
        text += QLatin1Char(' ') + wordsAtOnce(decoder, part);
    }
    return text;
}

QCoro::Task<void> analyse(SpeechAnalyzer& analyzer, QString path, QString& text, bool& done)
{
    try {
        co_await analyzer.start(path);
        while (auto result = co_await analyzer.nextResult())
            text += QLatin1Char(' ') + result->text;
    } catch (const SpeechRecognitionError& error) {
        text = QStringLiteral("(failed: %1)").arg(error.description());
    }
    done = true;
}

QString pass(
    PocketSphinxSpeech& speech, const QString& path, WholeFileTranscription::Preparation* preparation = nullptr)
{
    auto analyzer = speech.makeAnalyzer("en-US", preparation);
    QString text;
    bool done = false;
    auto task = analyse(*analyzer, path, text, done);
    RealSpeech::waitUntil([&] { return done; }, std::chrono::minutes(5));
    return text;
}

qint64 lastPassAfterEnd = 0; // ms
bool realTime = false;

// Writes the clip as a recording is written, a block of 0.1 seconds at a
// time, while the work ahead follows it; then the pass.
QString passAfterWorkAhead(PocketSphinxSpeech& speech, const QString& path, const QList<float>& audio)
{
    auto writer = SndfileAudioFiles().createFile(path, mono16k);
    auto preparation = speech.prepareForRecording("en-US", path);
    for (qsizetype at = 0; at < audio.size(); at += rate / 10) {
        writer->write(AudioPCMBuffer(mono16k, audio.mid(at, rate / 10)));
        // As fast as speech with --real-time (the time the pass then takes is
        // the time a dictation waits after its end), else ten times as fast.
        QThread::msleep(realTime ? 100 : 10);
        QCoreApplication::processEvents();
    }
    writer.reset();
    QElapsedTimer timer;
    timer.start();
    const QString text = pass(speech, path, preparation.get());
    lastPassAfterEnd = timer.elapsed();
    preparation.reset();
    return text;
}

int errors(const QString& reference, const QString& hypothesis)
{
    return int(std::lround(RealSpeech::wordErrorRate(reference, hypothesis)
        * double(RealSpeech::normalisedWords(reference).size())));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool quick = app.arguments().contains(QStringLiteral("--quick"));
    QTemporaryDir folder;
    const auto model = PocketSphinxModel::forLocale("en-US", PocketSphinxModel::defaultModelRoot());
    auto decoder = model ? PocketSphinxDecoder::create(*model) : nullptr;
    if (!decoder) {
        std::fprintf(stderr, "the English model is not installed\n");
        return 1;
    }
    const bool verbose = app.arguments().contains(QStringLiteral("--verbose"));
    const bool passOnly = app.arguments().contains(QStringLiteral("--pass-only"));
    realTime = app.arguments().contains(QStringLiteral("--real-time"));
    LibraryDecoder library(*model);
    std::printf("%-24s %6s %7s %7s %7s %7s %7s %9s\n", "clip", "words", "library", "whole", "windows", "pass", "ahead",
        "then");
    int totalWords = 0, totalLibrary = 0, totalWhole = 0, totalWindows = 0, totalPass = 0, totalAhead = 0;
    int index = 0;
    const QList<Clip> all = clips(folder.path(), quick);
    // One microphone at a time, its clips one after the other as a user
    // dictates them (a recording decodes alike whatever came before it).
    // The pass and the pass after the work ahead each have their own
    // recogniser, so that both hear the same clips before a clip.
    for (const std::optional<double> hiss : { std::optional<double>(), std::optional<double>(-45.0) }) {
        SndfileAudioFiles files;
        PocketSphinxSpeech speech(files);
        PocketSphinxSpeech speechAhead(files);
        for (const Clip& clip : all) {
            const QList<float> audio
                = hiss ? RealSpeech::mixed(clip.audio, RealSpeech::pinkNoise(clip.audio.size(), *hiss, 5)) : clip.audio;
            const QString name = clip.name + (hiss ? QStringLiteral(" -45 dBFS") : QString());
            const QString path = folder.filePath(QStringLiteral("clip-%1.caf").arg(++index));
            SndfileAudioFiles().createFile(path, mono16k)->write(AudioPCMBuffer(mono16k, audio));
            const std::vector<int16_t> samples = samplesOf(audio);
            const QString plain = passOnly ? QString() : library.decode(samples);
            const QString whole = passOnly ? QString() : wordsAtOnce(*decoder, samples);
            const QString windows = passOnly ? QString() : windowsAtOnce(*decoder, samples);
            const QString passed = pass(speech, path);
            const QString ahead = passOnly ? passed : passAfterWorkAhead(
                speechAhead, folder.filePath(QStringLiteral("growing-%1.caf").arg(index)), audio);
            const int words = int(RealSpeech::normalisedWords(clip.reference).size());
            const int libraryErrors = errors(clip.reference, plain);
            const int wholeErrors = errors(clip.reference, whole);
            const int windowErrors = errors(clip.reference, windows);
            const int passErrors = errors(clip.reference, passed);
            const int aheadErrors = errors(clip.reference, ahead);
            std::printf("%-24s %6d %7d %7d %7d %7d %7d %6lld ms%s\n", qPrintable(name), words, libraryErrors,
                wholeErrors, windowErrors,
                passErrors, aheadErrors, passOnly ? 0LL : (long long)lastPassAfterEnd,
                RealSpeech::normalisedWords(passed) == RealSpeech::normalisedWords(ahead) ? "" : "  (pass and ahead differ)");
            if (verbose)
                std::printf("  library: %s\n  whole:   %s\n  windows: %s\n  pass:    %s\n  ahead:   %s\n",
                    qPrintable(plain), qPrintable(whole),
                    qPrintable(windows.simplified()), qPrintable(passed.simplified()), qPrintable(ahead.simplified()));
            std::fflush(stdout);
            totalWords += words;
            totalLibrary += libraryErrors;
            totalWhole += wholeErrors;
            totalWindows += windowErrors;
            totalPass += passErrors;
            totalAhead += aheadErrors;
        }
    }
    std::printf("%-24s %6d %7d %7d %7d %7d %7d\n", "total", totalWords, totalLibrary, totalWhole, totalWindows,
        totalPass, totalAhead);
    std::printf("word error rate: library %.1f %%, whole %.1f %%, windows at once %.1f %%, pass %.1f %%, after work "
                "ahead %.1f %%\n",
        100.0 * totalLibrary / totalWords, 100.0 * totalWhole / totalWords, 100.0 * totalWindows / totalWords, 100.0 * totalPass / totalWords,
        100.0 * totalAhead / totalWords);
    return 0;
}
