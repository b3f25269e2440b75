#include "ScriptedWholeFileTranscription.h"

std::optional<QString> ScriptedWholeFileTranscription::supportedLocale(const QString& localeIdentifier) const
{
    return m_map ? m_map(localeIdentifier) : std::optional<QString>(localeIdentifier);
}

bool ScriptedWholeFileTranscription::assetsInstalled(const QString& supportedLocale) const
{
    m_assetQueries.append(supportedLocale);
    return m_installed;
}

std::unique_ptr<SpeechAnalyzer> ScriptedWholeFileTranscription::makeAnalyzer(const QString& supportedLocale)
{
    auto analyzer = std::make_unique<ScriptedSpeechAnalyzer>(supportedLocale, m_startError);
    m_analyzers.append(analyzer.get());
    return analyzer;
}
