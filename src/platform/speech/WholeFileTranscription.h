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

    // Work that a backend may do on a recording while it is being written, so
    // that the analysis of the finished file has less left to do. It lasts
    // as long as this object: keep it until the analysis of the recording has
    // ended, destroy it to drop the work (on a cancel).
    class Preparation {
    public:
        virtual ~Preparation() = default;
    };

    // An analyser for a supported locale whose assets are installed.
    // `preparation`: what prepareForRecording() answered for the recording it
    // is to analyse, if anything; the analysis uses the work done ahead.
    virtual std::unique_ptr<SpeechAnalyzer> makeAnalyzer(
        const QString& supportedLocale, Preparation* preparation = nullptr)
        = 0;

    // Starts preparing for the analysis of the recording being written at
    // `path`; none when the backend has nothing to do ahead (the default) or
    // the locale's model is not installed.
    virtual std::unique_ptr<Preparation> prepareForRecording(const QString& supportedLocale, const QString& path)
    {
        Q_UNUSED(supportedLocale);
        Q_UNUSED(path);
        return nullptr;
    }
};
