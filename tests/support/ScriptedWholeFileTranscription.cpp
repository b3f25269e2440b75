/*
 * Makes scripted analysers and preparations and records each for the test: analysers through a
 * QPointer that becomes null once the caller destroys one, preparations with a shared flag that is
 * true while the preparation object is alive.
 */
#include "ScriptedWholeFileTranscription.h"

namespace {

// Tells the test when its holder lets go of it.
class HeldPreparation final : public WholeFileTranscription::Preparation {
public:
    explicit HeldPreparation(std::shared_ptr<bool> held)
        : m_held(std::move(held))
    {
        *m_held = true;
    }
    ~HeldPreparation() override { *m_held = false; }

private:
    std::shared_ptr<bool> m_held;
};

} // namespace

std::optional<QString> ScriptedWholeFileTranscription::supportedLocale(const QString& localeIdentifier) const
{
    // Without a map every locale is supported as itself.
    return m_map ? m_map(localeIdentifier) : std::optional<QString>(localeIdentifier);
}

bool ScriptedWholeFileTranscription::assetsInstalled(const QString& supportedLocale) const
{
    // Recorded even from a const query, which is why the list is mutable.
    m_assetQueries.append(supportedLocale);
    return m_installed;
}

std::unique_ptr<SpeechAnalyzer> ScriptedWholeFileTranscription::makeAnalyzer(
    const QString& supportedLocale, Preparation* preparation)
{
    // The start error is copied now, so a later setStartError affects only analysers made after
    // it.
    auto analyzer = std::make_unique<ScriptedSpeechAnalyzer>(supportedLocale, m_startError, preparation);
    m_analyzers.append(analyzer.get());
    return analyzer;
}

std::unique_ptr<WholeFileTranscription::Preparation> ScriptedWholeFileTranscription::prepareForRecording(
    const QString& supportedLocale, const QString& path)
{
    const auto held = std::make_shared<bool>(false);
    auto preparation = std::make_unique<HeldPreparation>(held);
    m_preparations.append({ supportedLocale, path, held, preparation.get() });
    return preparation;
}
