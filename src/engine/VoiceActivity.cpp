/*
 * Turns 16 kHz samples into per-frame measures and answers questions about where a voice lies. The
 * constructor cuts the audio into 10 ms frames, takes each frame's plain and pre-emphasised mean
 * energy, finds each measure's floor with noiseFloor(), marks runs of frames that rise above
 * either floor as voice and, when asked, measures each frame's pitch with pitchPeriod(). Every
 * query reads only these stored vectors, turning seconds into frame ranges through
 * framesBetween(). voicedStretches() keeps a decoder stretch when heardBetween() finds voice in it
 * and, with pitch measured, pitchedAsSpeechBetween() accepts it by combining the pitched-frame
 * count, steadyPitchShare() and rungBetween().
 */
#include "engine/VoiceActivity.h"

#include "platform/speech/linux/SpeechAudioConverter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace {

// One hundredth of a second of the converter's output samples, so that frame indices agree with
// framesPerSecond of 100 everywhere.
constexpr qsizetype samplesPerFrame = SpeechAudioConverter::outputRate / 100;
constexpr qsizetype floorFrames = 10; // the tenth of a second a floor is the mean of
// Each sample minus 0.97 of the sample before it, which weakens low tones such as hum.
constexpr double preEmphasis = 0.97;

// The lowest mean energy of `floorFrames` frames in a row that hold no
// digital silence; else the lowest energy of a frame that is not digital
// silence; infinite when every frame is.
double noiseFloor(const std::vector<double>& energies, const std::vector<bool>& silent)
{
    double floor = std::numeric_limits<double>::infinity();
    double sum = 0;
    qsizetype silentInRow = 0; // silent frames among the last floorFrames
    const auto frames = qsizetype(energies.size());
    for (qsizetype frame = 0; frame < frames; ++frame) {
        sum += energies[size_t(frame)];
        silentInRow += silent[size_t(frame)] ? 1 : 0;
        // Once ten frames are summed, the frame leaving the window is taken out again, keeping
        // both the sum and the silent count over exactly the last floorFrames.
        if (frame >= floorFrames) {
            sum -= energies[size_t(frame - floorFrames)];
            silentInRow -= silent[size_t(frame - floorFrames)] ? 1 : 0;
        }
        // Only full windows free of digital silence count, so the first candidate comes at frame
        // 9.
        if (frame + 1 >= floorFrames && silentInRow == 0)
            floor = std::min(floor, sum / floorFrames);
    }
    // There is no such window when the audio is shorter than a tenth of a second or digital
    // silence breaks every run; the quietest single non-silent frame is used instead.
    if (std::isinf(floor)) {
        for (qsizetype frame = 0; frame < frames; ++frame) {
            if (!silent[size_t(frame)])
                floor = std::min(floor, energies[size_t(frame)]);
        }
    }
    return floor;
}

// The period, in samples, at which the 30 ms of `samples` around `frame`
// repeat themselves, at a pitch between 50 and 400 Hz, and how alike they
// are to themselves a period later; none when they do not.
// Searched at 4 kHz (the mean of four samples): a voice's pitch and its first
// harmonics lie well below 2 kHz. The shortest period at which the frame is
// alike enough to itself is taken, then followed to where the likeness peaks
// and measured there to a fraction of a sample at the full rate, fine enough
// to tell a voice's pitch, which never holds still, from a tone's.
std::optional<std::pair<double, double>> pitchPeriod(std::span<const int16_t> samples, qsizetype frame)
{
    constexpr qsizetype step = 4;
    constexpr qsizetype length = 120; // 30 ms at 4 kHz
    constexpr qsizetype shortestPeriod = 10; // 400 Hz
    constexpr qsizetype longestPeriod = 80; // 50 Hz
    const qsizetype centre = frame * samplesPerFrame + samplesPerFrame / 2;
    // The 800 samples read at 4 kHz ((120 + 80) × 4) are centred on the frame's middle. Frames 0
    // and 1 have centres at 80 and 240, so they start before the audio and give none, as do the
    // last frames.
    const qsizetype begin = centre - (length + longestPeriod) * step / 2;
    if (begin < 0 || begin + (length + longestPeriod) * step > qsizetype(samples.size()))
        return std::nullopt;
    std::array<double, length + longestPeriod> low {};
    double mean = 0;
    for (qsizetype i = 0; i < qsizetype(low.size()); ++i) {
        const qsizetype at = begin + i * step;
        // A sum rather than a mean; the scale cancels out in the normalised likeness.
        low[size_t(i)]
            = double(samples[size_t(at)]) + samples[size_t(at + 1)] + samples[size_t(at + 2)] + samples[size_t(at + 3)];
        mean += low[size_t(i)];
    }
    // The mean is removed so that a DC offset does not make every lag look alike.
    mean /= double(low.size());
    for (double& value : low)
        value -= mean;
    double energy = 0;
    for (qsizetype i = 0; i < length; ++i)
        energy += low[size_t(i)] * low[size_t(i)];
    // The energy of the lagged window at the shortest lag; each later lag updates it by one sample
    // instead of summing it again.
    double laggedEnergy = 0;
    for (qsizetype i = shortestPeriod; i < shortestPeriod + length; ++i)
        laggedEnergy += low[size_t(i)] * low[size_t(i)];
    qsizetype period = 0; // at 4 kHz, where the likeness peaks
    double bestLikeness = 0;
    for (qsizetype lag = shortestPeriod; lag <= longestPeriod; ++lag) {
        double product = 0;
        for (qsizetype i = 0; i < length; ++i)
            product += low[size_t(i)] * low[size_t(i + lag)];
        const double likeness = energy > 0 && laggedEnergy > 0 ? product / std::sqrt(energy * laggedEnergy) : 0;
        // Once a period is found, the search stops at the first lag whose likeness no longer
        // rises. This keeps the first peak above the threshold, not a multiple of the period.
        if (period > 0 && likeness <= bestLikeness)
            break;
        if (likeness >= VoiceActivity::pitchedLikeness) {
            period = lag;
            bestLikeness = likeness;
        }
        // The lagged window moves on by one sample.
        if (lag < longestPeriod)
            laggedEnergy += low[size_t(lag + length)] * low[size_t(lag + length)] - low[size_t(lag)] * low[size_t(lag)];
    }
    if (period == 0)
        return std::nullopt;
    // At the full rate, around the peak found at 4 kHz, over the same 30 ms.
    const qsizetype fullLength = length * step;
    // The window and its lagged copy together straddle the frame's centre. For a period p at 4 kHz
    // this begins 240 + 2p samples before the centre.
    const qsizetype fullBegin = centre - fullLength / 2 - period * step / 2;
    // Nine lags at the full rate, from 4p − 4 to 4p + 4.
    std::array<double, 2 * step + 1> likeness {};
    double fullEnergy = 0;
    for (qsizetype i = 0; i < fullLength; ++i)
        fullEnergy += double(samples[size_t(fullBegin + i)]) * samples[size_t(fullBegin + i)];
    for (qsizetype k = 0; k <= 2 * step; ++k) {
        const qsizetype lag = period * step - step + k;
        double product = 0;
        double lagged = 0;
        for (qsizetype i = 0; i < fullLength; ++i) {
            const qsizetype at = fullBegin + i + lag;
            // The longest lags can reach up to three samples past the end, which are read as zero.
            const double value = at < qsizetype(samples.size()) ? double(samples[size_t(at)]) : 0.0;
            product += double(samples[size_t(fullBegin + i)]) * value;
            lagged += value * value;
        }
        likeness[size_t(k)] = fullEnergy > 0 && lagged > 0 ? product / std::sqrt(fullEnergy * lagged) : 0;
    }
    // The peak is taken among the inner seven lags so that it always has a neighbour on each side.
    const auto peak = qsizetype(std::max_element(likeness.begin() + 1, likeness.end() - 1) - likeness.begin());
    const double before = likeness[size_t(peak - 1)];
    const double at = likeness[size_t(peak)];
    const double after = likeness[size_t(peak + 1)];
    const double curve = before - 2 * at + after;
    // A parabola through the three likenesses gives the fraction of a sample, only where they bend
    // downward. For example, with 0.8, 0.9 and 0.85 the curve is −0.15 and the shift is 0.5 ×
    // (−0.05) / (−0.15) ≈ 0.17.
    const double shift = curve < 0 ? std::clamp(0.5 * (before - after) / curve, -0.5, 0.5) : 0.0;
    // The period is interpolated, but the likeness returned is the one measured at the peak lag
    // itself.
    return std::pair(double(period * step - step + peak) + shift, at);
}

} // namespace

VoiceActivity::VoiceActivity(std::span<const int16_t> samples, bool pitch)
{
    // The frame count is rounded up; the last, partial frame is averaged over its own samples.
    const auto frames = qsizetype((samples.size() + samplesPerFrame - 1) / samplesPerFrame);
    std::vector<double> plain(size_t(frames), 0.0);
    std::vector<double> emphasised(size_t(frames), 0.0);
    std::vector<bool> silent(size_t(frames), true);
    for (qsizetype frame = 0; frame < frames; ++frame) {
        const qsizetype begin = frame * samplesPerFrame;
        const qsizetype end = std::min(begin + samplesPerFrame, qsizetype(samples.size()));
        double sum = 0;
        double emphasisedSum = 0;
        bool allSilent = true;
        for (qsizetype at = begin; at < end; ++at) {
            const double sample = samples[size_t(at)];
            // Pre-emphasis uses the previous frame's last sample across frame boundaries, and 0
            // only before the first sample.
            const double before = at > 0 ? samples[size_t(at - 1)] : 0.0;
            sum += sample * sample;
            emphasisedSum += (sample - preEmphasis * before) * (sample - preEmphasis * before);
            // A frame counts as digital silence only when every one of its samples is.
            allSilent = allSilent && PocketSphinxDecoder::isDigitalSilence(samples[size_t(at)]);
        }
        const double count = double(end - begin);
        plain[size_t(frame)] = sum / count;
        emphasised[size_t(frame)] = emphasisedSum / count;
        silent[size_t(frame)] = allSilent;
    }

    // 9 dB as a power ratio, about 7.94 times the floor.
    const double rise = std::pow(10.0, riseDecibels / 10.0);
    const double plainFloor = noiseFloor(plain, silent);
    const double emphasisedFloor = noiseFloor(emphasised, silent);
    m_voice.assign(size_t(frames), false);
    qsizetype run = 0;
    // The loop runs one step past the last frame so that a run reaching the end of the audio is
    // still closed.
    for (qsizetype frame = 0; frame <= frames; ++frame) {
        const bool voiced = frame < frames && !silent[size_t(frame)]
            && (plain[size_t(frame)] >= plainFloor * rise || emphasised[size_t(frame)] >= emphasisedFloor * rise);
        if (voiced) {
            ++run;
            continue;
        }
        // Shorter runs stay unvoiced: four voiced frames (40 ms) in a row are dropped, while five
        // are marked.
        if (run >= shortestRun)
            std::fill(m_voice.begin() + (frame - run), m_voice.begin() + frame, true);
        run = 0;
    }
    m_energy.assign(plain.begin(), plain.end());
    m_emphasised.assign(emphasised.begin(), emphasised.end());
    m_pitchMeasured = pitch;
    m_pitched.assign(size_t(frames), false);
    m_period.assign(size_t(frames), 0.0f);
    // Without `pitch`, m_pitched stays all false and m_period all zero, so later pitch tests find
    // nothing.
    for (qsizetype frame = 0; frame < frames && pitch; ++frame) {
        const auto period = silent[size_t(frame)] ? std::nullopt : pitchPeriod(samples, frame);
        m_pitched[size_t(frame)] = m_voice[size_t(frame)] && period;
        // A period is also kept outside the voice when the frame is clearly pitched, letting
        // steadyPitchShare() hear a tone that rises above no floor.
        if (period && (m_voice[size_t(frame)] || period->second >= clearlyPitchedLikeness))
            m_period[size_t(frame)] = float(period->first);
    }
}

std::pair<qsizetype, qsizetype> VoiceActivity::framesBetween(double from, double to) const
{
    // `to` is rounded up and `from` down, both clamped so that first ≤ last. For example, 0.123 to
    // 0.456 seconds gives frames 12 to 46.
    const auto last = std::clamp<qsizetype>(qsizetype(std::ceil(to * framesPerSecond)), 0, qsizetype(m_voice.size()));
    const auto first = std::clamp<qsizetype>(qsizetype(std::floor(from * framesPerSecond)), 0, last);
    return { first, last };
}

qsizetype VoiceActivity::pitchedFramesBetween(double from, double to) const
{
    const auto [first, last] = framesBetween(from, to);
    return first < last ? qsizetype(std::count(m_pitched.begin() + first, m_pitched.begin() + last, true)) : 0;
}

std::optional<double> VoiceActivity::steadyPitchShare(double from, double to) const
{
    // Each step is from the frame before.
    const auto [start, last] = framesBetween(from, to);
    // Starts at frame 1 or later so that the frame before always exists.
    const qsizetype first = std::max<qsizetype>(1, start);
    // The steps within the voice, and those of every clearly pitched frame.
    qsizetype voiceSteps = 0;
    qsizetype voiceSteady = 0;
    qsizetype steps = 0;
    qsizetype steady = 0;
    for (qsizetype frame = first; frame < last; ++frame) {
        const double period = m_period[size_t(frame)];
        const double before = m_period[size_t(frame - 1)];
        if (period <= 0 || before <= 0)
            continue;
        // The log ratio treats lengthening and shortening alike. For example, periods of 100 and
        // then 100.4 samples give log(1.004) ≈ 0.004, which counts as steady.
        const bool held = std::abs(std::log(period / before)) < steadyPitchChange;
        ++steps;
        steady += held ? 1 : 0;
        if (m_voice[size_t(frame)] && m_voice[size_t(frame - 1)]) {
            ++voiceSteps;
            voiceSteady += held ? 1 : 0;
        }
    }
    // Steps within the voice take precedence whenever there are enough of them; the clearly
    // pitched steps outside it are used only as a fallback.
    if (voiceSteps >= fewestPitchSteps)
        return double(voiceSteady) / double(voiceSteps);
    if (steps < fewestPitchSteps)
        return std::nullopt;
    return double(steady) / double(steps);
}

bool VoiceActivity::rungBetween(double from, double to) const
{
    const auto [first, last] = framesBetween(from, to);
    const auto onset = std::find(m_voice.begin() + first, m_voice.begin() + last, true) - m_voice.begin();
    if (onset >= last)
        return false;
    // The loudest voice comes with the strike.
    qsizetype loudest = onset;
    for (qsizetype frame = onset; frame < last; ++frame) {
        if (m_voice[size_t(frame)] && m_energy[size_t(frame)] > m_energy[size_t(loudest)])
            loudest = frame;
    }
    // The loudest voice frame must come within 3 frames (30 ms) of the onset.
    if (loudest - onset >= strikeFrames)
        return false;
    // From there on, it never rises again.
    const double rise = std::pow(10.0, riseAgainDecibels / 10.0);
    double quietest = m_energy[size_t(loudest)];
    double energy = 0; // of the pitched voice, as it is and pre-emphasised
    double emphasised = 0;
    for (qsizetype frame = loudest; frame < last; ++frame) {
        if (!m_voice[size_t(frame)])
            continue;
        // A later voice frame at about 3.98 times (6 dB above) the quietest energy since the peak
        // means the sound rose again.
        if (m_energy[size_t(frame)] >= quietest * rise)
            return false;
        quietest = std::min(quietest, double(m_energy[size_t(frame)]));
        if (m_pitched[size_t(frame)]) {
            energy += m_energy[size_t(frame)];
            emphasised += m_emphasised[size_t(frame)];
        }
    }
    // And it rings low.
    return energy > 0 && emphasised < energy * std::pow(10.0, -dullestDecibels / 10.0);
}

bool VoiceActivity::heardBetween(double from, double to) const
{
    const auto [first, last] = framesBetween(from, to);
    // An empty range never holds a voice.
    return first < last && std::any_of(m_voice.begin() + first, m_voice.begin() + last, [](bool voice) { return voice; });
}

double VoiceActivity::voicedSeconds() const
{
    return double(std::count(m_voice.begin(), m_voice.end(), true)) / framesPerSecond;
}

bool VoiceActivity::pitchedAsSpeechBetween(double from, double to) const
{
    return pitchedFramesBetween(from, to) >= fewestPitchedFrames
        && steadyPitchShare(from, to).value_or(0) <= mostSteadyShare && !rungBetween(from, to);
}

double VoiceActivity::speechSeconds(double longestGap) const
{
    double seconds = 0;
    // With a shortestVoice of 0, every part is tested.
    for (const auto& [from, to] : voicedParts(0, longestGap)) {
        if (!pitchedAsSpeechBetween(from, to))
            continue;
        // The part bounds are whole frames divided by 100, so rounding recovers the frame indices
        // exactly.
        const auto first = qsizetype(std::lround(from * framesPerSecond));
        const auto last = qsizetype(std::lround(to * framesPerSecond));
        seconds += double(std::count(m_voice.begin() + first, m_voice.begin() + last, true)) / framesPerSecond;
    }
    return seconds;
}

double VoiceActivity::pitchedSeconds() const
{
    return double(std::count(m_pitched.begin(), m_pitched.end(), true)) / framesPerSecond;
}

QList<std::pair<double, double>> VoiceActivity::voicedParts(
    double shortestVoice, double longestGap, double shortestPitched) const
{
    QList<std::pair<double, double>> parts;
    const auto frames = qsizetype(m_voice.size());
    // Truncated to whole frames: a longestGap of 0.25 gives 25 frames.
    const auto gapFrames = qsizetype(longestGap * framesPerSecond);
    qsizetype start = -1; // of the part being gathered
    qsizetype end = 0;
    qsizetype voiced = 0;
    qsizetype pitched = 0;
    // A part with too little voice or too little pitched voice is dropped; the counters reset
    // either way.
    const auto close = [&] {
        if (start >= 0 && double(voiced) / framesPerSecond >= shortestVoice
            && double(pitched) / framesPerSecond >= shortestPitched)
            parts.append({ double(start) / framesPerSecond, double(end) / framesPerSecond });
        start = -1;
        voiced = 0;
        pitched = 0;
    };
    for (qsizetype frame = 0; frame < frames; ++frame) {
        if (!m_voice[size_t(frame)])
            continue;
        // frame − end is the number of unvoiced frames since the part's last voice. With a
        // gapFrames of 0, every voiced frame starts a part of its own.
        if (start >= 0 && frame - end >= gapFrames)
            close();
        if (start < 0)
            start = frame;
        end = frame + 1;
        ++voiced;
        pitched += m_pitched[size_t(frame)] ? 1 : 0;
    }
    // Closes the part still open at the end of the audio.
    close();
    return parts;
}

QList<PocketSphinxDecoder::Stretch> VoiceActivity::voicedStretches(
    const QList<PocketSphinxDecoder::Stretch>& stretches, double offsetSeconds) const
{
    QList<PocketSphinxDecoder::Stretch> voiced;
    for (const PocketSphinxDecoder::Stretch& stretch : stretches) {
        // Stretch times are converted into this audio's time and widened by the margin on both
        // sides.
        const double from = stretch.start - offsetSeconds - marginSeconds;
        const double to = stretch.end - offsetSeconds + marginSeconds;
        if (!heardBetween(from, to))
            continue;
        // The pitch test applies only when pitch was measured; otherwise no frame is pitched and
        // every stretch would fail it.
        if (m_pitchMeasured && !pitchedAsSpeechBetween(from, to))
            continue;
        voiced.append(stretch);
    }
    return voiced;
}

QList<SpeechTranscription::Word> VoiceActivity::wordsWithin(
    const QList<SpeechTranscription::Word>& words, const QList<PocketSphinxDecoder::Stretch>& stretches)
{
    QList<SpeechTranscription::Word> within;
    for (const SpeechTranscription::Word& word : words) {
        // A word is placed by its middle, with bounds inclusive. For example, a word at 1.2
        // seconds lasting 0.4 seconds counts for any stretch holding 1.4.
        const double middle = word.timestamp + word.duration / 2;
        const bool inStretch = std::any_of(stretches.begin(), stretches.end(),
            [&](const PocketSphinxDecoder::Stretch& stretch) { return middle >= stretch.start && middle <= stretch.end; });
        if (inStretch)
            within.append(word);
    }
    return within;
}
