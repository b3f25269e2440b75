#pragma once

#include <QStringList>

// What a recognition task is asked to do. The recogniser reads the options
// when the task starts.
class SpeechRecognitionRequest {
public:
    virtual ~SpeechRecognitionRequest() = default;

    // Deliver results while the audio is still coming (otherwise only the last).
    bool shouldReportPartialResults = true;
    // Phrases the audio is likely to contain. Engines that cannot use them
    // accept and ignore them.
    QStringList contextualStrings;
};
