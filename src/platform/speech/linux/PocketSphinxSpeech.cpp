#include "platform/speech/linux/PocketSphinxSpeech.h"

#include "platform/speech/linux/PocketSphinxRecognizer.h"
#include "platform/speech/linux/PocketSphinxSpeechAnalyzer.h"

namespace {

// Keeps the work ahead on a recording going until the recording's analysis
// has ended or the recording was dropped.
class LookaheadPreparation final : public WholeFileTranscription::Preparation {
public:
    LookaheadPreparation(std::shared_ptr<PocketSphinxRuntime> runtime, std::shared_ptr<PocketSphinxLookahead> lookahead)
        : m_runtime(std::move(runtime))
        , m_lookahead(std::move(lookahead))
    {
        m_runtime->lookaheads.insert(m_lookahead->path(), m_lookahead);
    }
    ~LookaheadPreparation() override
    {
        m_lookahead->stop();
        const QString& path = m_lookahead->path();
        if (m_runtime->lookaheads.value(path).lock() == m_lookahead)
            m_runtime->lookaheads.remove(path);
    }

private:
    std::shared_ptr<PocketSphinxRuntime> m_runtime;
    std::shared_ptr<PocketSphinxLookahead> m_lookahead;
};

} // namespace

PocketSphinxSpeech::PocketSphinxSpeech(QString modelRoot)
    : m_modelRoot(std::move(modelRoot))
    , m_runtime(std::make_shared<PocketSphinxRuntime>())
{
    // Live tasks wait for audio on their thread for as long as they run.
    m_threads.setMaxThreadCount(16);
    m_threads.setExpiryTimeout(60'000);
    m_runtime->threads = &m_threads;
}

PocketSphinxSpeech::~PocketSphinxSpeech()
{
    m_runtime->stopping = true;
    m_threads.waitForDone();
}

std::shared_ptr<PocketSphinxDecoderPool> PocketSphinxSpeech::decoders(const PocketSphinxModel& model)
{
    auto& pool = m_decoders[model.locale()];
    // Two decoders stay loaded: when a dictation ends, its final pass starts
    // before the live task has handed its decoder back, and loading a third
    // would hold up the text by the time a model takes to load.
    if (!pool)
        pool = std::make_shared<PocketSphinxDecoderPool>(model, 2);
    return pool;
}

std::shared_ptr<SpeechRecognizer> PocketSphinxSpeech::recognizer(const QString& localeIdentifier)
{
    const auto model = PocketSphinxModel::forLocale(localeIdentifier, m_modelRoot);
    if (!model)
        return nullptr;
    auto pool = decoders(*model);
    // Loading a model takes a moment: have a decoder ready before the first task needs it.
    if (pool->idleCount() == 0 && model->isInstalled())
        m_threads.start([pool, runtime = m_runtime] {
            if (!runtime->stopping)
                pool->prepare();
        });
    return std::make_shared<PocketSphinxRecognizer>(localeIdentifier, m_runtime, std::move(pool));
}

bool PocketSphinxSpeech::isInstalled(const QString& localeIdentifier) const
{
    const auto model = PocketSphinxModel::forLocale(localeIdentifier, m_modelRoot);
    return model && model->isInstalled();
}

std::optional<QString> PocketSphinxSpeech::supportedLocale(const QString& localeIdentifier) const
{
    const auto model = PocketSphinxModel::forLocale(localeIdentifier, m_modelRoot);
    return model ? std::optional<QString>(model->locale()) : std::nullopt;
}

bool PocketSphinxSpeech::assetsInstalled(const QString& supportedLocale) const
{
    const auto model = PocketSphinxModel::forLocale(supportedLocale, m_modelRoot);
    return model && model->isInstalled();
}

std::unique_ptr<SpeechAnalyzer> PocketSphinxSpeech::makeAnalyzer(const QString& supportedLocale)
{
    const auto model = PocketSphinxModel::forLocale(supportedLocale, m_modelRoot);
    if (!model)
        return nullptr;
    return std::make_unique<PocketSphinxSpeechAnalyzer>(m_runtime, decoders(*model));
}

std::unique_ptr<WholeFileTranscription::Preparation> PocketSphinxSpeech::prepareForRecording(
    const QString& supportedLocale, const QString& path)
{
    const auto model = PocketSphinxModel::forLocale(supportedLocale, m_modelRoot);
    if (!model || !model->isInstalled())
        return nullptr;
    return std::make_unique<LookaheadPreparation>(
        m_runtime, PocketSphinxLookahead::start(m_runtime, decoders(*model), path));
}

std::shared_ptr<PocketSphinxLookahead> PocketSphinxSpeech::lookahead(const QString& path) const
{
    return m_runtime->lookaheads.value(path).lock();
}
