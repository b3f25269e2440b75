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
    // Gets ready in the background what recognition in the language of
    // `localeIdentifier` needs (a model to load, say), so that its first task
    // starts as fast as later ones. Returns at once; does nothing where there
    // is nothing to get ready.
    virtual void prepare(const QString& localeIdentifier) { Q_UNUSED(localeIdentifier); }
};
