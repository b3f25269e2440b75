#pragma once

#include "platform/speech/SpeechAnalyzer.h"

#include <QString>
#include <memory>
#include <optional>

// Transcription of a whole recording in one pass, in stretches of speech,
// used only when the language's model is already on this computer (nothing is
// ever downloaded). Main thread only.
class WholeFileTranscription {
public:
    virtual ~WholeFileTranscription() = default;

    // Whether whole-file transcription exists on this computer at all.
    virtual bool isAvailable() const = 0;
    // The supported locale that serves `localeIdentifier`, or none.
    virtual std::optional<QString> supportedLocale(const QString& localeIdentifier) const = 0;
    // Whether the model of a supported locale is installed.
    virtual bool assetsInstalled(const QString& supportedLocale) const = 0;
    // An analyser for a supported locale whose assets are installed.
    virtual std::unique_ptr<SpeechAnalyzer> makeAnalyzer(const QString& supportedLocale) = 0;
};
