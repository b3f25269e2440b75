#include "engine/PocketSphinxWindows.h"

#include "platform/speech/linux/PocketSphinxDecoder.h"
#include "platform/speech/linux/SpeechAudioConverter.h"

#include <algorithm>
#include <array>
#include <deque>
#include <limits>
#include <optional>
#include <vector>

namespace {

constexpr int rate = SpeechAudioConverter::outputRate;
constexpr int samplesPerFrame = rate / 100; // 10 ms
constexpr qint64 quietSpan = 30; // frames: the 0.3 seconds a cut lies in
constexpr qint64 shortQuietSpan = 16; // frames: a pause in a long window
// A window that would outgrow the maximum is cut in the quietest 0.1 seconds
// of its last half second.
constexpr qint64 quietestSpan = 10; // frames
constexpr qint64 lastStretch = rate / 2; // samples

// The quiet frames a run must reach at `frame` (of a window) to be a pause:
// 0.3 seconds, or 0.16 seconds once the window is `longWindow` samples long.
qint64 pauseFrames(qint64 frame, qint64 longWindow)
{
    return frame * samplesPerFrame >= longWindow ? shortQuietSpan : quietSpan;
}

// Where a run of quiet frames that is a pause at `frame` is cut: halfway
// into the frames it needed.
qint64 cutFrame(qint64 frame, qint64 longWindow)
{
    return frame - pauseFrames(frame, longWindow) / 2 + 1;
}

double frameEnergy(const int16_t* at)
{
    double sum = 0;
    for (int i = 0; i < samplesPerFrame; ++i)
        sum += double(at[i]) * at[i];
    return sum;
}

// The noise floor of a window: the lowest mean energy of 0.1 seconds (ten
// frames) within the last two seconds, digital silence left out. A real
// microphone hisses; its pauses lie at this floor, not at digital silence.
class NoiseFloor {
public:
    // The floor over the frames given so far; infinite until it is known.
    double level() const { return m_lows.empty() ? std::numeric_limits<double>::infinity() : m_lows.front().second; }

    void add(qint64 frame, double energy, bool silent)
    {
        m_recent[size_t(frame % smoothing)] = { energy, silent };
        if (frame + 1 >= smoothing) {
            double sum = 0;
            bool anySilent = false;
            for (const auto& [recentEnergy, recentSilent] : m_recent) {
                sum += recentEnergy;
                anySilent = anySilent || recentSilent;
            }
            if (!anySilent) {
                const double mean = sum / smoothing;
                while (!m_lows.empty() && m_lows.back().second >= mean)
                    m_lows.pop_back();
                m_lows.emplace_back(frame, mean);
            }
        }
        while (!m_lows.empty() && m_lows.front().first <= frame - span)
            m_lows.pop_front();
    }

private:
    static constexpr qint64 smoothing = 10;
    static constexpr qint64 span = 200;
    std::array<std::pair<double, bool>, smoothing> m_recent {};
    std::deque<std::pair<qint64, double>> m_lows; // (frame, mean), the means rising
};

// The pauses of the window starting at `start`, within `available`
// samples: the first that lies at least `minimum` samples into it, if there
// is one, and else the quiet frames at the end of what is available, which a
// pause may yet begin with. A frame is quiet when it is below about -66 dBFS,
// 20 dB below the mean of the window so far, or within 6 dB of the window's
// noise floor while that floor lies 10 dB below the mean. A pause is a run of
// at least 0.3 seconds of quiet frames, or of 0.16 seconds once the window is
// `longWindow` samples long (a gap between two words), so that a window of
// speech without a real pause need not wait for its maximum length to be cut;
// a window is cut halfway into what its first pause needed. Whether a frame
// is quiet depends only on the frames before it, so only the samples up to
// the end of that run decide.
struct Pauses {
    std::optional<qint64> cut;
    qint64 frames = 0; // scanned
    qint64 trailingQuiet = 0; // frames, when there is no cut
};

Pauses scanPauses(
    std::span<const int16_t> samples, qint64 start, qint64 minimum, qint64 longWindow, qint64 available)
{
    constexpr double relativeQuiet = 0.01;
    constexpr double aboveFloor = 4.0;
    constexpr double floorBelowMean = 0.1;
    constexpr double silentFrame = samplesPerFrame * 16.0 * 16.0;
    const qint64 frames = available / samplesPerFrame;
    double total = 0;
    qint64 quietRun = 0;
    NoiseFloor floor;
    for (qint64 frame = 0; frame < frames; ++frame) {
        const double energy = frameEnergy(samples.data() + start + frame * samplesPerFrame);
        const double mean = frame > 0 ? total / double(frame) : 0;
        const bool quiet = energy <= silentFrame || energy <= relativeQuiet * mean
            || (floor.level() <= floorBelowMean * mean && energy <= aboveFloor * floor.level());
        total += energy;
        floor.add(frame, energy, energy <= silentFrame);
        quietRun = quiet && frame * samplesPerFrame >= minimum ? quietRun + 1 : 0;
        if (quietRun >= pauseFrames(frame, longWindow))
            return { start + cutFrame(frame, longWindow) * samplesPerFrame, frame + 1, 0 };
    }
    return { std::nullopt, frames, quietRun };
}

// The middle of the quietest 0.1 seconds in the last half second of the
// window of `maximum` samples starting at `start`.
qint64 quietestCut(std::span<const int16_t> samples, qint64 start, qint64 maximum)
{
    const qint64 searchFrom = start + std::max<qint64>(0, maximum - lastStretch);
    const qint64 frames = (start + maximum - searchFrom) / samplesPerFrame;
    std::vector<double> energy(size_t(std::max<qint64>(frames, 0)));
    for (qint64 frame = 0; frame < frames; ++frame)
        energy[size_t(frame)] = frameEnergy(samples.data() + searchFrom + frame * samplesPerFrame);
    qint64 best = 0;
    double bestSum = -1;
    double running = 0;
    for (qint64 frame = 0; frame < frames; ++frame) {
        running += energy[size_t(frame)];
        if (frame >= quietestSpan)
            running -= energy[size_t(frame - quietestSpan)];
        if (frame >= quietestSpan - 1 && (bestSum < 0 || running < bestSum)) {
            bestSum = running;
            best = frame - quietestSpan / 2 + 1;
        }
    }
    return bestSum < 0 ? start + maximum : searchFrom + best * samplesPerFrame;
}

// A window's lengths in samples: at most `maximum`, cut in a pause only
// from `minimum` on, and in a gap between words from `longWindow` on.
struct Limits {
    qint64 maximum;
    qint64 minimum;
    qint64 longWindow;
};

Limits limitsOf(double maximumSeconds, double minimumSeconds)
{
    const qint64 maximum = std::max<qint64>(samplesPerFrame * 30, qint64(maximumSeconds * rate));
    const qint64 minimum = std::clamp<qint64>(qint64(minimumSeconds * rate), 0, maximum);
    return { maximum, minimum, std::max(minimum, qint64(PocketSphinxWindows::longWindowSeconds * rate)) };
}

} // namespace

std::optional<qint64> PocketSphinxWindows::firstCut(
    std::span<const int16_t> samples, double maximumSeconds, double minimumSeconds)
{
    const qint64 total = qint64(samples.size());
    const auto [maximum, minimum, longWindow] = limitsOf(maximumSeconds, minimumSeconds);
    const std::optional<qint64> cut = scanPauses(samples, 0, minimum, longWindow, std::min(total, maximum)).cut;
    if (!cut && total > maximum)
        return quietestCut(samples, 0, maximum);
    return cut;
}

QList<qint64> PocketSphinxWindows::windowCuts(
    std::span<const int16_t> samples, double maximumSeconds, double minimumSeconds)
{
    QList<qint64> cuts;
    qint64 start = 0;
    while (const std::optional<qint64> cut = firstCut(samples.subspan(size_t(start)), maximumSeconds, minimumSeconds)) {
        start += *cut;
        cuts.append(start);
    }
    return cuts;
}

std::span<const int16_t> PocketSphinxWindows::decodedPart(std::span<const int16_t> window)
{
    // Digital silence (an idle source gives it) holds nothing, but in a short
    // window it would weigh on the normalisation: only 0.3 seconds of it are
    // kept at either end.
    const size_t kept = size_t(0.3 * rate);
    const size_t leading = size_t(
        std::find_if_not(window.begin(), window.end(), PocketSphinxDecoder::isDigitalSilence) - window.begin());
    if (leading == window.size())
        return window;
    const size_t trailing = size_t(
        std::find_if_not(window.rbegin(), window.rend(), PocketSphinxDecoder::isDigitalSilence) - window.rbegin());
    const size_t dropped = leading > kept ? leading - kept : 0;
    return window.subspan(dropped, window.size() - dropped - (trailing > kept ? trailing - kept : 0));
}

qint64 PocketSphinxWindows::settledLength(
    std::span<const int16_t> window, double maximumSeconds, double minimumSeconds)
{
    const qint64 length = qint64(window.size());
    const auto [maximum, minimum, longWindow] = limitsOf(maximumSeconds, minimumSeconds);
    // A window that outgrows the maximum is cut in its last half second.
    const qint64 beforeLastStretch = std::max<qint64>(0, maximum - lastStretch);
    const Pauses pauses = scanPauses(window, 0, minimum, longWindow, std::min(length, maximum));
    if (pauses.cut)
        return std::min(*pauses.cut, beforeLastStretch);
    // The earliest cut later samples can bring lies in the quiet frames at
    // the end, should they go on to make a pause; while the window ends in
    // sound, beyond what is known.
    const qint64 runStart = pauses.frames - pauses.trailingQuiet;
    qint64 frame = pauses.frames;
    while (frame - runStart + 1 < pauseFrames(frame, longWindow))
        ++frame;
    const qint64 earliestCut = cutFrame(frame, longWindow) * samplesPerFrame;
    return std::clamp<qint64>(std::min(earliestCut, length), 0, beforeLastStretch);
}
