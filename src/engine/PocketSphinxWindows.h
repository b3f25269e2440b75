#pragma once

#include <QList>
#include <QtGlobal>
#include <cstdint>
#include <optional>
#include <span>

// Where a recording is cut into the windows that are each decoded as one
// utterance, and which part of a window is decoded: the same for the
// whole-file pass (PocketSphinxSpeechAnalyzer) and the work ahead on a
// recording being written (PocketSphinxLookahead). All on 16 kHz samples.
namespace PocketSphinxWindows {

inline constexpr double maximumWindowSeconds = 20.0;
inline constexpr double minimumWindowSeconds = 2.0;
// From this length on, a shorter quiet (a gap between two words) cuts a window.
inline constexpr double longWindowSeconds = 10.0;
// The pause between two words (silence or noise) that splits a window's
// words into stretches of speech.
inline constexpr double pauseSeconds = 0.4;

// A window of at least this length is searched a second time (see
// PocketSphinxDecoder::create()) when the recording goes on after it for at
// least as long as the window: the work ahead decodes it again meanwhile,
// while the rest is recorded (in two fifths of its length under hiss), before
// the text is awaited. In shorter windows the second search finds as many
// words right as the first.
inline constexpr double secondSearchSeconds = 5.0;

inline bool searchedAgain(qint64 windowLength, qint64 recordedAfter)
{
    return windowLength >= qint64(secondSearchSeconds * 16000) && recordedAfter >= windowLength;
}

// Where to cut 16 kHz samples into windows: 0.15 seconds into the first
// pause (at least 0.3 quiet seconds) once a window is `minimumSeconds`
// long, 0.08 seconds into the first 0.16 quiet seconds once it is
// longWindowSeconds long, or else, in a window that would outgrow
// `maximumSeconds`, in the middle of the quietest 0.1 seconds of its last
// half second. Answers the start of every window after the first. A cut
// depends only on the samples before it and the end of its pause or window,
// so the cuts of a recording being written are the first cuts of the
// finished one, and a recording's last words are cut off from its trailing
// silence as soon as they are followed by a pause.
QList<qint64> windowCuts(std::span<const int16_t> samples, double maximumSeconds = maximumWindowSeconds,
    double minimumSeconds = minimumWindowSeconds);

// The first of windowCuts(), without looking for the others.
std::optional<qint64> firstCut(std::span<const int16_t> samples, double maximumSeconds = maximumWindowSeconds,
    double minimumSeconds = minimumWindowSeconds);

// How many of the first samples of the open window `window` (its samples
// so far, without a cut) lie before any cut that later samples can bring
// (see windowCuts()): all of them while it ends in sound, less by up to 0.15
// seconds while it ends in quiet that may begin a pause, and never the last
// half second of a window that may outgrow the maximum.
qint64 settledLength(std::span<const int16_t> window, double maximumSeconds = maximumWindowSeconds,
    double minimumSeconds = minimumWindowSeconds);

// The part of a window that its decoding decodes: all of it but the
// digital silence beyond 0.3 seconds at either end (all of it when it is
// digital silence throughout). What a window decodes to depends only on
// this part and where it lies in the recording.
std::span<const int16_t> decodedPart(std::span<const int16_t> window);

} // namespace PocketSphinxWindows
