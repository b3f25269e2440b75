#pragma once

#include "core/CancellationToken.h"
#include "platform/speech/WholeFileTranscription.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <qcoro/qcorotask.h>

class Clock;

// The whole-file pass of the final transcription: the complete recording
// transcribed in one go by the whole-file analyser, used only when the
// language's model is already installed (nothing is ever downloaded).
namespace LongFormFileRecognition {

using UpdateHandler = std::function<void(const QString& textSoFar)>;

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
// the pass has ended. Main thread.
QCoro::Task<std::optional<Transcript>> recognizeIfInstalled(WholeFileTranscription& transcription, Clock& clock,
    QString path, QString localeIdentifier, double duration, UpdateHandler onUpdate,
    CancellationToken cancellation = {}, WholeFileTranscription::Preparation* preparation = nullptr);

// How long the pass may run for a recording of `duration` seconds: the
// larger of 120 seconds and three times the duration, in whole seconds
// (the fraction dropped). A duration that is not a number counts as 0;
// the limit never exceeds what a timer can wait (about 24 days).
qint64 watchdogLimit(double duration);

inline constexpr qint64 shortestWatchdog = 120;
inline constexpr qint64 longestWatchdog = std::numeric_limits<int>::max() / 1000;

} // namespace LongFormFileRecognition
