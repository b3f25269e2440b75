#include "platform/speech/linux/PocketSphinxDecoder.h"

#include <QFile>
#include <algorithm>
#include <mutex>
#include <pocketsphinx.h>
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

// The search's back-pointer table is made big enough at the start for a live
// utterance of a few minutes (speech adds 10 to 15 entries a frame), so that it
// never has to grow while one is decoded. The library aborts on a failed
// assertion when a partial result is asked for just after the table has
// filled up exactly and no word ended in the latest frame; a table that does
// not fill up cannot get there. Only the pages in use become resident.
const char* const backPointerTableSize = "320000";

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
    const PocketSphinxModel& model, const QString& dictionaryPath)
{
    silenceLogging();
    if (!model.isInstalled())
        return nullptr;
    const QByteArray hmm = QFile::encodeName(model.acousticModelPath());
    const QByteArray lm = QFile::encodeName(model.languageModelPath());
    const QByteArray dict = QFile::encodeName(dictionaryPath.isEmpty() ? model.dictionaryPath() : dictionaryPath);
    // Silence is kept in the feature stream so that frame numbers are times.
    cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(), "-lm", lm.constData(), "-dict",
        dict.constData(), "-remove_silence", "no", "-latsize", backPointerTableSize, nullptr);
    if (!config)
        return nullptr;
    ps_decoder_t* decoder = ps_init(config);
    if (!decoder) {
        cmd_ln_free_r(config);
        return nullptr;
    }
    return std::unique_ptr<PocketSphinxDecoder>(new PocketSphinxDecoder(decoder, config));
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
    cmd_ln_free_r(m_config);
}

bool PocketSphinxDecoder::startUtterance()
{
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
    count(samples.size());
    return ps_process_raw(m_decoder, samples.data(), samples.size(), FALSE, FALSE) >= 0;
}

bool PocketSphinxDecoder::decodeWhole(std::span<const int16_t> samples)
{
    feat_t* features = ps_get_feat(m_decoder);
    if (!features)
        return false;
    // Batch normalisation over the whole utterance, which the decoder must
    // then receive in one call; live normalisation again afterwards.
    const cmn_type_t configured = features->cmn;
    features->cmn = CMN_BATCH;
    // Digital silence holds no speech; the decoder would still find some
    // words in it, normalised over nothing but silence.
    const bool audible = !std::all_of(samples.begin(), samples.end(), isDigitalSilence);
    bool ok = startUtterance();
    if (ok && audible)
        count(samples.size());
    ok = ok && (!audible || ps_process_raw(m_decoder, samples.data(), samples.size(), FALSE, TRUE) >= 0);
    ok = endUtterance() && ok;
    features->cmn = configured;
    return ok;
}

bool PocketSphinxDecoder::startWindow(std::span<const int16_t> opening)
{
    fe_t* frontEnd = ps_get_fe(m_decoder);
    feat_t* features = ps_get_feat(m_decoder);
    if (!frontEnd || !features || !features->cmn_struct)
        return false;
    // The mean cepstrum of the opening, frames of digital silence (a
    // negative energy) left out as the live normalisation leaves them out.
    const int length = fe_get_output_size(frontEnd);
    int32 frames = int32(opening.size() / 160 + 2);
    std::vector<mfcc_t> cepstra(static_cast<size_t>(frames) * static_cast<size_t>(length));
    std::vector<mfcc_t*> rows(static_cast<size_t>(frames));
    for (int32 frame = 0; frame < frames; ++frame)
        rows[size_t(frame)] = cepstra.data() + size_t(frame) * size_t(length);
    const int16_t* samples = opening.data();
    size_t remaining = opening.size();
    if (fe_start_utt(frontEnd) < 0 || fe_process_frames(frontEnd, &samples, &remaining, rows.data(), &frames, nullptr) < 0)
        return false;
    int32 last = 0;
    fe_end_utt(frontEnd, rows.back(), &last);
    std::vector<mfcc_t> mean(size_t(length), 0);
    int counted = 0;
    for (int32 frame = 0; frame < frames; ++frame) {
        if (rows[size_t(frame)][0] < 0)
            continue;
        for (int i = 0; i < length; ++i)
            mean[size_t(i)] += rows[size_t(frame)][i];
        ++counted;
    }
    if (!startUtterance())
        return false;
    for (mfcc_t& value : mean)
        value /= mfcc_t(std::max(counted, 1));
    if (!m_cmnAfterWindow)
        m_cmnAfterWindow = int(features->cmn);
    features->cmn = CMN_LIVE;
    cmn_live_set(features->cmn_struct, mean.data());
    return true;
}

bool PocketSphinxDecoder::endUtterance()
{
    if (!m_inUtterance)
        return false;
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
        if (!isSpokenWord(segment.word))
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
        if (!isSpokenWord(segment.word)) {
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
