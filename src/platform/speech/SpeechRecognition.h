#pragma once

#include "platform/speech/SpeechRecognizer.h"

#include <QString>
#include <memory>

// The speech recognition service: makes recognisers. Main thread only.
class SpeechRecognition {
public:
    virtual ~SpeechRecognition() = default;

    // A recogniser for the locale identifier (for example "en-AU"), or null
    // when no recogniser can be made for that language.
    virtual std::shared_ptr<SpeechRecognizer> recognizer(const QString& localeIdentifier) = 0;
    // Whether recognition for the locale's language is installed on this
    // computer, so that its recogniser can be used. Loads nothing.
    virtual bool isInstalled(const QString& localeIdentifier) const = 0;
};
