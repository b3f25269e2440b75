#pragma once

#include "core/CancellationToken.h"
#include "core/TranscribedWord.h"
#include "platform/speech/WholeFileTranscription.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <qcoro/qcorotask.h>

class Clock;

// The whole-file pass of the final transcription: the complete recording
// transcribed in one go by the whole-file analyser, used only when the
// language's model is already installed (nothing is ever downloaded).
namespace LongFormFileRecognition {

using UpdateHandler = std::function<void(const QString& textSoFar)>;
// How far into the recording the pass has got.
struct Progress {
    double seconds = 0;
    // Where a later pass over the same recording can resume
    // (SpeechAnalyzer::placeAnalyzed()), with `words`; 0 when it cannot
    // resume here.
    qint64 place = 0;
    // The words of the results up to there, as the text is made of them.
    std::span<const TranscribedWord> words;
    // Whether the pass resumed where it was asked to (Resumption).
    bool resumed = false;
};
using ProgressHandler = std::function<void(const Progress&)>;

// Where a pass that was broken off had got (Progress), for a new pass over
// the same recording to go on from there.
struct Resumption {
    qint64 place = 0;
    QList<TranscribedWord> words;
};

struct Transcript {
    // The text of all final results joined (possibly empty).
    QString text;
    // Where the analysis heard speech and found words (SpeechAnalyzer::
    // voiceHeard()) but no result of it lies (start, end seconds): words
    // lost on their way, so the text cannot be confirmed complete.
    QList<std::pair<double, double>> voiceWithoutText;

    bool operator==(const Transcript&) const = default;
};

// Transcribes the recording at `path`. Answers none when the pass is not
// possible (no whole-file transcription, the language unsupported or its
// model not installed; the file is then not opened), else the transcript. `onUpdate` gets the whole text so
// far each time a final result adds text. Throws CancellationError when
// `cancellation` is cancelled or the watchdog (see watchdogLimit) fires,
// and SpeechRecognitionError when the file cannot be opened or the
// analysis fails. `preparation`: what the transcription prepared for the
// recording while it was written, if anything; the caller keeps it until
// the pass has ended. `onProgress` gets how far the pass has got each time
// that grows (SpeechAnalyzer::secondsAnalyzed()). With `resumption`, the
// pass resumes where an earlier one had got, when the analyser can resume
// there (else it starts from the beginning), and its text is the one the
// earlier pass would have made. Main thread.
QCoro::Task<std::optional<Transcript>> recognizeIfInstalled(WholeFileTranscription& transcription, Clock& clock,
    QString path, QString localeIdentifier, double duration, UpdateHandler onUpdate,
    CancellationToken cancellation = {}, WholeFileTranscription::Preparation* preparation = nullptr,
    ProgressHandler onProgress = {}, std::optional<Resumption> resumption = std::nullopt);

// How long the pass may run for a recording of `duration` seconds: the
// larger of 120 seconds and three times the duration, in whole seconds
// (the fraction dropped). A duration that is not a number counts as 0;
// the limit never exceeds what a timer can wait (about 24 days).
qint64 watchdogLimit(double duration);

inline constexpr qint64 shortestWatchdog = 120;
inline constexpr qint64 longestWatchdog = std::numeric_limits<int>::max() / 1000;

} // namespace LongFormFileRecognition
