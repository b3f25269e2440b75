#pragma once

// A running recognition, made by SpeechRecognizer::recognitionTask().
// Destroying the task cancels it. Main thread only.
class SpeechRecognitionTask {
public:
    virtual ~SpeechRecognitionTask() = default;

    // Stops the recognition. Once cancel() has returned the task's result
    // handler is not called again (a call already running has finished).
    // Harmless when repeated or after the task ended.
    virtual void cancel() = 0;
    virtual bool isCancelled() const = 0;
};
