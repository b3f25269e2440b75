#pragma once

#include "engine/PocketSphinxDecoderPool.h"
#include "engine/PocketSphinxRuntime.h"
#include "platform/speech/SpeechRecognizer.h"

// A recogniser for one locale, served by a PocketSphinx model. Always on
// this computer; available while the model's files are present. Hint phrases
// are accepted and not used: the engine has no way to favour them. A live
// request that names a preparation of PocketSphinxSpeech for the same model
// follows its work ahead (see PocketSphinxRecognitionTask).
class PocketSphinxRecognizer final : public SpeechRecognizer {
public:
    PocketSphinxRecognizer(QString localeIdentifier, std::shared_ptr<PocketSphinxRuntime> runtime,
        std::shared_ptr<PocketSphinxDecoderPool> decoders);

    QString localeIdentifier() const override { return m_locale; }
    bool isAvailable() const override;
    bool supportsOnDeviceRecognition() const override { return true; }
    std::unique_ptr<SpeechRecognitionTask> recognitionTask(
        std::shared_ptr<SpeechRecognitionRequest> request, ResultHandler handler) override;

private:
    QString m_locale;
    std::shared_ptr<PocketSphinxRuntime> m_runtime;
    std::shared_ptr<PocketSphinxDecoderPool> m_decoders;
};
