#include "platform/speech/linux/PocketSphinxDecoder.h"

#include <QFile>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <pocketsphinx.h>
#include <sphinxbase/ckd_alloc.h>
#include <sphinxbase/err.h>
#include <sphinxbase/fe.h>
#include <sphinxbase/feat.h>
#include <vector>

namespace {

// PocketSphinx logs a great deal to stderr by default; Tovaly logs nothing.
void silenceLogging()
{
    static std::once_flag once;
    std::call_once(once, [] { err_set_logfp(nullptr); });
}

// The search's back-pointer table holds an entry for each word that ends in
// a frame, and some 20 right-context scores beside each; the library
// allocates it zeroed at the start and grows it by doubling when an
// utterance needs more. It is made for the longest utterance of speech from
// a plain microphone: 25 entries a frame, 6 MB for 20 s, every page of which a debugging
// allocator touches. Measured on 20 s of read speech, speech alone fills 20 a
// frame, under hiss at -45 dBFS 28 and at -35 dBFS 55; hiss, hum or a tune
// alone 5 to 10, two or three voices over one another up to 63. The table
// grows for the noisier windows, and for a live request's utterance longer
// than a window. The library fails an assertion when the words so far are
// asked for just after the table has filled up exactly and no word ended in
// the latest frame. A frame in which no word ends is rare: 3 in 2,000 frames
// of clean speech, 1 in 1,000 of digital silence, none in speech under hiss,
// white noise, hum, a tune or voices over one another.
constexpr int backPointerEntriesPerFrame = 25;

struct Segment {
    const char* word;
    int startFrame;
    int endFrame;
};

template <typename Visit> void forEachSegment(ps_decoder_t* decoder, Visit visit)
{
    for (ps_seg_t* segment = ps_seg_iter(decoder); segment; segment = ps_seg_next(segment)) {
        int start = 0;
        int end = 0;
        ps_seg_frames(segment, &start, &end);
        visit(Segment { ps_seg_word(segment), start, end });
    }
}

} // namespace

std::unique_ptr<PocketSphinxDecoder> PocketSphinxDecoder::create(
    const PocketSphinxModel& model, const QString& dictionaryPath, bool twice, double longestUtteranceSeconds)
{
    silenceLogging();
    if (!model.isInstalled())
        return nullptr;
    const QByteArray hmm = QFile::encodeName(model.acousticModelPath());
    const QByteArray lm = QFile::encodeName(model.languageModelPath());
    const QByteArray dict = QFile::encodeName(dictionaryPath.isEmpty() ? model.dictionaryPath() : dictionaryPath);
    // Silence is kept in the feature stream so that frame numbers are times.
    // The library's phoneme lookahead, which drops words whose next few
    // phonemes sound unlikely, drops right ones in long fluent speech: without
    // it the word-error bench's long passages make a fifth fewer errors
    // (clean; a twentieth under hiss). Hiss keeps many hypotheses alive: at
    // most 3,000 at a time keep the cost of searching without the lookahead
    // to a fifth more than with it (5,000: over half more, for two words in
    // 900 fewer wrong).
    //
    // The library's second search, with a flat lexicon among the words the
    // first found around each frame, runs when an utterance ends: 0.3 to
    // 0.45 s for four seconds of speech under hiss. A decoder that searches
    // twice is for windows whose words are not awaited when they end. Words
    // that end within two frames of each other count as one candidate, and
    // only those within ten frames of a frame are searched: a third of the
    // library's span, as accurate here.
    //
    // Hiss makes many words end in every frame. At most twenty of them are
    // kept a frame: the best path through what is kept, which the library
    // looks for when an utterance's words are asked for, takes a fifth of the
    // time (0.09 s rather than 0.42 s for 11 seconds under hiss, on the
    // critical path for a recording's last window), the decoder grows by a
    // quarter less, and the word-error bench makes one error fewer (ten
    // kept: four more).
    const QByteArray backPointerTableSize
        = QByteArray::number(int(longestUtteranceSeconds * framesPerSecond) * backPointerEntriesPerFrame);
    cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(), "-lm", lm.constData(), "-dict",
        dict.constData(), "-remove_silence", "no", "-latsize", backPointerTableSize.constData(), "-pl_window", "0", "-maxhmmpf",
        "3000", "-fwdflat", twice ? "yes" : "no", "-fwdflatefwid", "2", "-fwdflatsfwin", "10", "-maxwpf", "20", nullptr);
    if (!config)
        return nullptr;
    ps_decoder_t* decoder = ps_init(config);
    if (!decoder) {
        cmd_ln_free_r(config);
        return nullptr;
    }
    std::unique_ptr<PocketSphinxDecoder> made(new PocketSphinxDecoder(decoder, config));
    made->m_modelVoice = modelVoiceOf(model);
    return made;
}

PocketSphinxDecoder::PocketSphinxDecoder(ps_decoder_t* decoder, cmd_ln_t* config)
    : m_decoder(decoder)
    , m_config(config)
{
}

PocketSphinxDecoder::~PocketSphinxDecoder()
{
    // An unfinished utterance is dropped with the rest: ending it would
    // search it all again for nothing.
    ps_free(m_decoder);
    if (m_meanFrontEnd)
        fe_free(m_meanFrontEnd);
    cmd_ln_free_r(m_config);
}

// Counts a search as it starts and as it ends (see searches()).
struct PocketSphinxDecoder::Searching {
    explicit Searching(std::atomic<std::uint64_t>& searches)
        : count(searches)
    {
        ++count;
    }
    ~Searching() { ++count; }
    Searching(const Searching&) = delete;
    Searching& operator=(const Searching&) = delete;
    std::atomic<std::uint64_t>& count;
};

bool PocketSphinxDecoder::startUtterance()
{
    const Searching searching(m_searches);
    if (m_inUtterance)
        ps_end_utt(m_decoder);
    // A new stream restarts the frame count, so that a reused decoder's times
    // count from this utterance's start.
    m_inUtterance = ps_start_stream(m_decoder) >= 0 && ps_start_utt(m_decoder) >= 0;
    m_utteranceSamples = 0;
    return m_inUtterance;
}

void PocketSphinxDecoder::count(size_t samples)
{
    m_utteranceSamples += samples;
    m_longestUtterance = std::max(m_longestUtterance, m_utteranceSamples);
}

bool PocketSphinxDecoder::process(std::span<const int16_t> samples)
{
    if (!m_inUtterance)
        return false;
    if (samples.empty())
        return true;
    const Searching searching(m_searches);
    if (m_cmnAfterWindow) {
        // The open window's mean so far; the decoder's own update is replaced.
        feat_t* features = ps_get_feat(m_decoder);
        std::vector<mfcc_t> mean(m_meanSum.size(), 0);
        const int frames = std::max(m_meanFrames + m_beforeFrames, 1);
        for (size_t i = 0; i < mean.size(); ++i)
            mean[i] = (m_meanSum[i] + (m_beforeFrames > 0 ? m_beforeSum[i] : 0.0f)) / mfcc_t(frames);
        cmn_live_set(features->cmn_struct, mean.data());
    }
    count(samples.size());
    return ps_process_raw(m_decoder, samples.data(), samples.size(), FALSE, FALSE) >= 0;
}

bool PocketSphinxDecoder::decodeWhole(std::span<const int16_t> samples)
{
    // Digital silence holds no speech; the decoder would still find some
    // words in it, normalised over nothing but silence.
    if (std::all_of(samples.begin(), samples.end(), isDigitalSilence))
        return startUtterance() && endUtterance();
    // Normalised with the mean over the whole recording, heard first, then
    // decoded as a live utterance, a second at a time. (The library's own
    // batch mode leaves the decoder misaligned for the next live utterance
    // after a short recording: its words come out wrong, or the library
    // aborts.)
    if (!startMean(samples, {}))
        return false;
    constexpr size_t piece = 16000;
    bool ok = true;
    for (size_t at = 0; ok && at < samples.size(); at += piece)
        ok = process(samples.subspan(at, std::min(piece, samples.size() - at)));
    return endUtterance() && ok;
}

bool PocketSphinxDecoder::startWindow(const CepstralMean& earlier)
{
    if (earlier.isEmpty() || earlier.mean.size() != m_modelVoice.mean.size())
        return startMean({}, m_modelVoice);
    CepstralMean before { earlier.mean, std::min(earlier.frames, framesHeardBefore) };
    if (before.frames < framesHeardBefore) {
        CepstralMean model = m_modelVoice;
        model.frames = framesHeardBefore - before.frames;
        before.add(model);
    }
    return startMean({}, before);
}

bool PocketSphinxDecoder::startMean(std::span<const int16_t> opening, const CepstralMean& before)
{
    feat_t* features = ps_get_feat(m_decoder);
    if (!features || !features->cmn_struct)
        return false;
    if (!m_meanFrontEnd)
        m_meanFrontEnd = fe_init_auto_r(ps_get_config(m_decoder));
    if (!m_meanFrontEnd)
        return false;
    // A new stream: the front end's noise estimate starts afresh, as the
    // decoder's own does at the start of an utterance.
    fe_start_stream(m_meanFrontEnd);
    if (fe_start_utt(m_meanFrontEnd) < 0)
        return false;
    m_meanSum.assign(size_t(fe_get_output_size(m_meanFrontEnd)), 0.0f);
    m_meanFrames = 0;
    m_beforeFrames = 0;
    m_beforeSum.assign(m_meanSum.size(), 0.0f);
    if (!before.isEmpty() && before.mean.size() == m_meanSum.size()) {
        m_beforeFrames = before.frames;
        for (size_t i = 0; i < m_beforeSum.size(); ++i)
            m_beforeSum[i] = before.mean[i] * float(m_beforeFrames);
    }
    if (!hear(opening) || !startUtterance())
        return false;
    if (!m_cmnAfterWindow)
        m_cmnAfterWindow = int(features->cmn);
    features->cmn = CMN_LIVE;
    return true;
}

namespace {

// Adds the cepstra of `samples` to `sum` and counts them in `frames`: frames
// of digital silence (a negative energy) left out, as the live normalisation
// leaves them out.
bool addCepstra(fe_t* frontEnd, std::span<const int16_t> samples, std::vector<float>& sum, int& counted)
{
    const size_t length = sum.size();
    int32 frames = int32(samples.size() / 160 + 2);
    std::vector<mfcc_t> cepstra(static_cast<size_t>(frames) * length);
    std::vector<mfcc_t*> rows(static_cast<size_t>(frames));
    for (int32 frame = 0; frame < frames; ++frame)
        rows[size_t(frame)] = cepstra.data() + size_t(frame) * length;
    const int16_t* data = samples.data();
    size_t remaining = samples.size();
    if (fe_process_frames(frontEnd, &data, &remaining, rows.data(), &frames, nullptr) < 0)
        return false;
    for (int32 frame = 0; frame < frames; ++frame) {
        if (rows[size_t(frame)][0] < 0)
            continue;
        for (size_t i = 0; i < length; ++i)
            sum[i] += rows[size_t(frame)][i];
        ++counted;
    }
    return true;
}

PocketSphinxDecoder::CepstralMean meanOfSum(const std::vector<float>& sum, int frames)
{
    PocketSphinxDecoder::CepstralMean mean;
    if (frames <= 0)
        return mean;
    mean.frames = frames;
    for (const float value : sum)
        mean.mean.push_back(value / float(frames));
    return mean;
}

} // namespace

void PocketSphinxCepstralMean::add(const PocketSphinxCepstralMean& other)
{
    if (other.isEmpty())
        return;
    if (isEmpty() || mean.size() != other.mean.size()) {
        *this = other;
        return;
    }
    const int total = frames + other.frames;
    for (size_t i = 0; i < mean.size(); ++i)
        mean[i] = (mean[i] * float(frames) + other.mean[i] * float(other.frames)) / float(total);
    frames = total;
}

bool PocketSphinxDecoder::hear(std::span<const int16_t> samples)
{
    if (!m_meanFrontEnd || samples.empty())
        return m_meanFrontEnd != nullptr;
    return addCepstra(m_meanFrontEnd, samples, m_meanSum, m_meanFrames);
}

namespace {

// The settings of a decoder of `model` that its front end and normalisation
// use: the model's feature parameters over the decoder's defaults. Null when
// the model is not installed.
cmd_ln_t* featureSettings(const PocketSphinxModel& model)
{
    silenceLogging();
    if (!model.isInstalled())
        return nullptr;
    const QByteArray hmm = QFile::encodeName(model.acousticModelPath());
    const QString parametersPath = model.acousticModelPath() + QStringLiteral("/feat.params");
    cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(), "-remove_silence", "no", nullptr);
    if (config && QFile::exists(parametersPath))
        cmd_ln_parse_file_r(config, ps_args(), QFile::encodeName(parametersPath).constData(), FALSE);
    return config;
}

} // namespace

PocketSphinxDecoder::CepstralMean PocketSphinxDecoder::modelVoiceOf(const PocketSphinxModel& model)
{
    cmd_ln_t* config = featureSettings(model);
    if (!config)
        return {};
    CepstralMean voice;
    const char* initial = cmd_ln_str_r(config, "-cmninit");
    for (const QByteArray& value : QByteArray(initial ? initial : "").split(',')) {
        bool number = false;
        const float component = value.trimmed().toFloat(&number);
        if (!number) {
            voice.mean.clear();
            break;
        }
        voice.mean.push_back(component);
    }
    cmd_ln_free_r(config);
    // Only a whole cepstrum will do.
    if (voice.mean.size() != 13)
        return {};
    voice.frames = framesHeardBefore;
    return voice;
}

PocketSphinxDecoder::CepstralMean PocketSphinxDecoder::meanOf(
    const PocketSphinxModel& model, std::span<const int16_t> samples)
{
    cmd_ln_t* config = featureSettings(model);
    if (!config)
        return {};
    fe_t* frontEnd = fe_init_auto_r(config);
    CepstralMean mean;
    if (frontEnd)
        fe_start_stream(frontEnd);
    if (frontEnd && fe_start_utt(frontEnd) >= 0) {
        std::vector<float> sum(size_t(fe_get_output_size(frontEnd)), 0.0f);
        int frames = 0;
        if (addCepstra(frontEnd, samples, sum, frames))
            mean = meanOfSum(sum, frames);
    }
    if (frontEnd)
        fe_free(frontEnd);
    cmd_ln_free_r(config);
    return mean;
}

bool PocketSphinxDecoder::endUtterance()
{
    if (!m_inUtterance)
        return false;
    const Searching searching(m_searches);
    m_inUtterance = false;
    const bool ended = ps_end_utt(m_decoder) >= 0;
    if (m_cmnAfterWindow) {
        if (feat_t* features = ps_get_feat(m_decoder))
            features->cmn = cmn_type_t(*std::exchange(m_cmnAfterWindow, std::nullopt));
    }
    return ended;
}

bool PocketSphinxDecoder::isSpokenWord(const char* word)
{
    // <s>, </s>, <sil>, [NOISE], [SPEECH], ++GARBAGE++ and the like.
    return word && *word && *word != '<' && *word != '[' && *word != '+';
}

bool PocketSphinxDecoder::isHeldSound(double seconds, int phones)
{
    return seconds > longestWordSeconds && seconds > longestPhoneSeconds * std::max(phones, 1);
}

bool PocketSphinxDecoder::isUsersWord(const char* word, int frames) const
{
    if (!isSpokenWord(word))
        return false;
    int phones = 0;
    if (char* pronunciation = ps_lookup_word(m_decoder, word)) {
        phones = 1 + int(std::count(pronunciation, pronunciation + std::strlen(pronunciation), ' '));
        ckd_free(pronunciation);
    }
    return !isHeldSound(frames / framesPerSecond, phones);
}

QString PocketSphinxDecoder::baseWord(const char* word)
{
    QString text = QString::fromUtf8(word);
    const qsizetype open = text.lastIndexOf(QLatin1Char('('));
    if (open > 0 && text.endsWith(QLatin1Char(')'))) {
        bool numeric = false;
        text.mid(open + 1, text.size() - open - 2).toInt(&numeric);
        if (numeric)
            text.truncate(open);
    }
    return text;
}

QList<SpeechTranscription::Word> PocketSphinxDecoder::words(double offsetSeconds) const
{
    QList<SpeechTranscription::Word> words;
    forEachSegment(m_decoder, [&](const Segment& segment) {
        if (!isUsersWord(segment.word, segment.endFrame - segment.startFrame + 1))
            return;
        words.append({ baseWord(segment.word), offsetSeconds + segment.startFrame / framesPerSecond,
            (segment.endFrame - segment.startFrame + 1) / framesPerSecond });
    });
    return words;
}

QList<PocketSphinxDecoder::Stretch> PocketSphinxDecoder::stretches(double pauseSeconds, double offsetSeconds) const
{
    QList<Stretch> stretches;
    bool open = false;
    double silenceStart = -1; // where the silence since the last word began, in seconds
    forEachSegment(m_decoder, [&](const Segment& segment) {
        const double start = offsetSeconds + segment.startFrame / framesPerSecond;
        const double end = offsetSeconds + (segment.endFrame + 1) / framesPerSecond;
        if (!isUsersWord(segment.word, segment.endFrame - segment.startFrame + 1)) {
            if (silenceStart < 0)
                silenceStart = start;
            return;
        }
        const bool pause = !open || (silenceStart >= 0 && start - silenceStart >= pauseSeconds)
            || start - stretches.last().end >= pauseSeconds;
        if (pause) {
            stretches.append({ baseWord(segment.word), start, end });
            open = true;
        } else {
            stretches.last().text += QLatin1Char(' ') + baseWord(segment.word);
            stretches.last().end = end;
        }
        silenceStart = -1;
    });
    return stretches;
}
