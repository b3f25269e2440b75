#pragma once

#include "engine/PocketSphinxDecoderPool.h"
#include "engine/PocketSphinxLookahead.h"
#include "engine/PocketSphinxRuntime.h"
#include "platform/audio/AudioFiles.h"
#include "platform/speech/SpeechRecognition.h"
#include "platform/speech/WholeFileTranscription.h"

#include <QHash>
#include <QThreadPool>
#include <QTimer>
#include <chrono>

// Speech recognition on this computer with PocketSphinx: the recognisers of
// live and file requests, and the whole-file pass. Every decoder runs on a
// worker thread of this object's pool; the decoders of a model are shared by
// both and reused. A live request on a recording that is being prepared for
// (prepareForRecording()) takes its words from the work ahead rather than
// from a decoder of its own. At most two decoders of a model are loaded at
// once; one stays loaded at rest, and a second, loaded when a pass or a task
// needs it, is freed a moment (`settleDelay`) after a dictation's whole-file
// pass, or else once the decoders have not been used for `restDelay` or up
// to twice that; a grown one is replaced by a new one (see
// PocketSphinxDecoderPool::rest()) only then.
// Destroying it stops every worker and waits for them. Main thread only.
class PocketSphinxSpeech final : public SpeechRecognition, public WholeFileTranscription {
public:
    // `audioFiles`: how the recordings and files to recognise are read; it
    // must outlive this object. `modelRoot`: the folder of the models
    // (Debian's English model by default).
    static constexpr std::chrono::milliseconds defaultRestDelay { 15'000 };
    static constexpr std::chrono::milliseconds settleDelay { 1'000 };
    explicit PocketSphinxSpeech(AudioFiles& audioFiles, QString modelRoot = PocketSphinxModel::defaultModelRoot(),
        std::chrono::milliseconds restDelay = defaultRestDelay);
    ~PocketSphinxSpeech() override;

    // SpeechRecognition. A recogniser exists for every locale a model serves;
    // it is available while the model's files are present.
    std::shared_ptr<SpeechRecognizer> recognizer(const QString& localeIdentifier) override;
    bool isInstalled(const QString& localeIdentifier) const override;
    // Loads a decoder of the language's model unless one is loaded.
    void prepare(const QString& localeIdentifier) override;

    // WholeFileTranscription.
    bool isAvailable() const override { return true; }
    std::optional<QString> supportedLocale(const QString& localeIdentifier) const override;
    bool assetsInstalled(const QString& supportedLocale) const override;
    // The analyser reuses what the work ahead of `preparation` decoded.
    std::unique_ptr<SpeechAnalyzer> makeAnalyzer(
        const QString& supportedLocale, Preparation* preparation = nullptr) override;
    // Decodes the recording while it is being written (PocketSphinxLookahead);
    // the live requests that name the preparation follow that work.
    std::unique_ptr<Preparation> prepareForRecording(const QString& supportedLocale, const QString& path) override;

    // The work going on ahead in a preparation this object made, else none.
    static std::shared_ptr<PocketSphinxLookahead> lookahead(const Preparation& preparation);
    // The decoders of every model that exist now (idle, in use or loading).
    int decodersLoaded() const;

private:
    // The model's decoders; watches them from now on to free the surplus.
    std::shared_ptr<PocketSphinxDecoderPool> decoders(const PocketSphinxModel& model);
    void restIfUnused();
    void restNow();

    QString m_modelRoot;
    QThreadPool m_threads;
    std::shared_ptr<PocketSphinxRuntime> m_runtime;
    QHash<QString, std::shared_ptr<PocketSphinxDecoderPool>> m_decoders; // by model locale
    QHash<QString, std::uint64_t> m_activitySeen; // each pool's activity at the last look, by model locale
    QTimer m_restTimer;
    // Started when a recording's whole-file pass is over.
    std::shared_ptr<QTimer> m_settleTimer = std::make_shared<QTimer>();
};
