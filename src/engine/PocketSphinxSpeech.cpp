#include "engine/PocketSphinxSpeech.h"
#include "platform/ThreadHandOff.h"

#include "engine/PocketSphinxRecognizer.h"
#include "engine/PocketSphinxSpeechAnalyzer.h"

namespace {

// Keeps the work ahead on a recording going until the recording's analysis
// has ended or the recording was dropped; then starts `settle`, if it is
// still there.
class LookaheadPreparation final : public WholeFileTranscription::Preparation {
public:
    LookaheadPreparation(std::shared_ptr<PocketSphinxLookahead> lookahead, std::weak_ptr<QTimer> settle)
        : m_lookahead(std::move(lookahead))
        , m_settle(std::move(settle))
    {
    }
    ~LookaheadPreparation() override
    {
        m_lookahead->stop();
        if (const auto settle = m_settle.lock())
            settle->start();
    }

    const std::shared_ptr<PocketSphinxLookahead>& lookahead() const { return m_lookahead; }

private:
    std::shared_ptr<PocketSphinxLookahead> m_lookahead;
    std::weak_ptr<QTimer> m_settle;
};

} // namespace

PocketSphinxSpeech::PocketSphinxSpeech(AudioFiles& audioFiles, QString modelRoot, std::chrono::milliseconds restDelay)
    : m_modelRoot(std::move(modelRoot))
    , m_runtime(std::make_shared<PocketSphinxRuntime>())
{
    m_restTimer.setInterval(restDelay);
    QObject::connect(&m_restTimer, &QTimer::timeout, [this] { restIfUnused(); });
    m_settleTimer->setSingleShot(true);
    m_settleTimer->setInterval(settleDelay);
    QObject::connect(m_settleTimer.get(), &QTimer::timeout, [this] { restNow(); });
    // Live tasks wait for audio on their thread for as long as they run.
    m_threads.setMaxThreadCount(16);
    m_threads.setExpiryTimeout(60'000);
    m_runtime->threads = &m_threads;
    m_runtime->audioFiles = &audioFiles;
}

PocketSphinxSpeech::~PocketSphinxSpeech()
{
    m_runtime->stopping = true;
    ThreadHandOff::waitForDone(m_threads);
}

std::shared_ptr<PocketSphinxDecoderPool> PocketSphinxSpeech::decoders(const PocketSphinxModel& model)
{
    auto& pool = m_decoders[model.locale()];
    // A dictation's recording is decoded once while it is written, which
    // gives its live text too, and its final pass finishes that work: one
    // decoder, two when the pass has windows left to decode or a live text
    // is asked for without the work ahead. More would not fit the memory a
    // desktop application may take.
    if (!pool)
        pool = std::make_shared<PocketSphinxDecoderPool>(model, 2, 1);
    if (!m_restTimer.isActive())
        m_restTimer.start();
    return pool;
}

// Once a dictation is over, the decoders it took beyond the resting one are
// freed unless another dictation has begun: the second is loaded again as the
// next recording starts, in time for its first window. The resting decoder,
// grown or not, stays for the next dictation, which may come at once: a new
// one in its place would keep it waiting while it loads, which on a busy
// machine takes seconds. A grown one is renewed once the decoders have gone
// unused for a while (restIfUnused()).
void PocketSphinxSpeech::restNow()
{
    for (const std::shared_ptr<PocketSphinxDecoderPool>& pool : std::as_const(m_decoders)) {
        if (!pool->isResting() && !m_runtime->stopping)
            ThreadHandOff::start(m_threads, [pool] { pool->rest(false); });
    }
}

// A pool with more decoders than it keeps at rest, or with a grown one,
// rests once it has not been used since the last look; the looks stop while
// every pool is at rest.
void PocketSphinxSpeech::restIfUnused()
{
    bool watching = false;
    for (auto it = m_decoders.cbegin(); it != m_decoders.cend(); ++it) {
        const std::shared_ptr<PocketSphinxDecoderPool>& pool = it.value();
        if (pool->isResting())
            continue;
        watching = true;
        const std::uint64_t activity = pool->activity();
        if (m_activitySeen.value(it.key()) == activity && !m_runtime->stopping)
            ThreadHandOff::start(m_threads, [pool] { pool->rest(); });
        m_activitySeen.insert(it.key(), activity);
    }
    if (!watching)
        m_restTimer.stop();
}

std::shared_ptr<SpeechRecognizer> PocketSphinxSpeech::recognizer(const QString& localeIdentifier)
{
    const auto model = PocketSphinxModel::forLocale(localeIdentifier, m_modelRoot);
    if (!model)
        return nullptr;
    prepare(localeIdentifier);
    return std::make_shared<PocketSphinxRecognizer>(localeIdentifier, m_runtime, decoders(*model));
}

void PocketSphinxSpeech::prepare(const QString& localeIdentifier)
{
    const auto model = PocketSphinxModel::forLocale(localeIdentifier, m_modelRoot);
    if (!model || !model->isInstalled())
        return;
    auto pool = decoders(*model);
    // Loading a model takes a moment: have a decoder ready before the first task needs it.
    if (pool->idleCount() == 0)
        ThreadHandOff::start(m_threads, [pool, runtime = m_runtime] {
            if (!runtime->stopping)
                pool->prepare();
        });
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

std::unique_ptr<SpeechAnalyzer> PocketSphinxSpeech::makeAnalyzer(
    const QString& supportedLocale, Preparation* preparation)
{
    const auto model = PocketSphinxModel::forLocale(supportedLocale, m_modelRoot);
    if (!model)
        return nullptr;
    return std::make_unique<PocketSphinxSpeechAnalyzer>(
        m_runtime, decoders(*model), preparation ? lookahead(*preparation) : nullptr);
}

std::unique_ptr<WholeFileTranscription::Preparation> PocketSphinxSpeech::prepareForRecording(
    const QString& supportedLocale, const QString& path)
{
    const auto model = PocketSphinxModel::forLocale(supportedLocale, m_modelRoot);
    if (!model || !model->isInstalled())
        return nullptr;
    // The work ahead takes its decoder at once (loading one unless one is
    // ready), while the first moments are recorded; it gives the live text
    // too, so no other is needed.
    return std::make_unique<LookaheadPreparation>(
        PocketSphinxLookahead::start(m_runtime, decoders(*model), path), m_settleTimer);
}

std::shared_ptr<PocketSphinxLookahead> PocketSphinxSpeech::lookahead(const Preparation& preparation)
{
    const auto* prepared = dynamic_cast<const LookaheadPreparation*>(&preparation);
    return prepared ? prepared->lookahead() : nullptr;
}

int PocketSphinxSpeech::decodersLoaded() const
{
    int loaded = 0;
    for (const auto& pool : m_decoders)
        loaded += pool->loadedCount() + (pool->secondSearches() ? pool->secondSearches()->loadedCount() : 0);
    return loaded;
}
