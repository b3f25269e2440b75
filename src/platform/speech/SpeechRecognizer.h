#pragma once

#include "platform/speech/SpeechRecognitionRequest.h"
#include "platform/speech/SpeechRecognitionResult.h"
#include "platform/speech/SpeechRecognitionTask.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

// A speech recogniser for one language, made by
// SpeechRecognition::recognizer(). Its members are called on the main thread.
//
// The result handler of a task is called on ANY thread (a worker of the
// backend; the caller's thread in test doubles), one call at a time, with a
// result, an error text, or both. A final result or an error is the last
// call. No call follows the task's cancel() or destruction. Handlers should
// only compute and post to the main thread.
class SpeechRecognizer {
public:
    using ResultHandler = std::function<void(
        const std::optional<SpeechRecognitionResult>& result, const std::optional<QString>& error)>;

    virtual ~SpeechRecognizer() = default;

    // The locale identifier the recogniser was made for (for example "en-AU").
    virtual QString localeIdentifier() const = 0;
    // Whether it can recognise right now.
    virtual bool isAvailable() const = 0;
    // Whether recognition can run on this computer without a network service.
    virtual bool supportsOnDeviceRecognition() const = 0;

    // Starts recognising a SpeechAudioBufferRecognitionRequest (partial
    // results while audio arrives; a final one only after endAudio()) or a
    // SpeechFileRecognitionRequest (a final result for the whole file, or an
    // error when the file cannot be read). Returns at once. A live request
    // that names the work done ahead on its recording may be served from that
    // work rather than by decoding its buffers again.
    virtual std::unique_ptr<SpeechRecognitionTask> recognitionTask(
        std::shared_ptr<SpeechRecognitionRequest> request, ResultHandler handler)
        = 0;
};
