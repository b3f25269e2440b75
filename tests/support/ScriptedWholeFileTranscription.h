#pragma once

#include "ScriptedSpeechAnalyzer.h"
#include "platform/speech/WholeFileTranscription.h"

#include <QList>
#include <QPointer>
#include <functional>
#include <memory>

// Whole-file transcription for tests: available, every locale supported as
// itself and its assets installed, until the test says otherwise. Each
// analyser made is recorded (analyzers()) for the test to drive.
class ScriptedWholeFileTranscription final : public WholeFileTranscription {
public:
    bool isAvailable() const override { return m_available; }
    std::optional<QString> supportedLocale(const QString& localeIdentifier) const override;
    bool assetsInstalled(const QString& supportedLocale) const override;
    std::unique_ptr<SpeechAnalyzer> makeAnalyzer(
        const QString& supportedLocale, Preparation* preparation = nullptr) override;
    std::unique_ptr<Preparation> prepareForRecording(const QString& supportedLocale, const QString& path) override;

    void setAvailable(bool available) { m_available = available; }
    // Maps a requested locale to the supported one, or none (default: itself).
    void setSupportedLocale(std::function<std::optional<QString>(const QString&)> map) { m_map = std::move(map); }
    void setAssetsInstalled(bool installed) { m_installed = installed; }
    // The next analysers' start() fails with this text.
    void setStartError(std::optional<QString> description) { m_startError = std::move(description); }

    // The analysers made, oldest first (null once the caller destroyed one).
    const QList<QPointer<ScriptedSpeechAnalyzer>>& analyzers() const { return m_analyzers; }
    ScriptedSpeechAnalyzer* lastAnalyzer() const { return m_analyzers.isEmpty() ? nullptr : m_analyzers.last().data(); }
    int analyzersMade() const { return int(m_analyzers.size()); }
    // The locales whose assets were asked about.
    const QStringList& assetQueries() const { return m_assetQueries; }

    // Each preparation asked for, oldest first, and whether its caller still
    // holds it.
    struct Prepared {
        QString supportedLocale;
        QString path;
        std::shared_ptr<bool> held;
        const Preparation* preparation = nullptr; // the object answered
    };
    const QList<Prepared>& preparations() const { return m_preparations; }

private:
    bool m_available = true;
    bool m_installed = true;
    std::function<std::optional<QString>(const QString&)> m_map;
    std::optional<QString> m_startError;
    QList<QPointer<ScriptedSpeechAnalyzer>> m_analyzers;
    mutable QStringList m_assetQueries;
    QList<Prepared> m_preparations;
};
