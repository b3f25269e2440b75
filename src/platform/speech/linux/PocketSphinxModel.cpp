/*
 * Maps a locale identifier onto a fixed PocketSphinx English model and finds its files.
 * forLocale() checks the identifier's shape and picks the model by the lowercased language code.
 * The path getters join fixed names to the model folder, and isInstalled() checks those paths on
 * disk.
 */
#include "platform/speech/linux/PocketSphinxModel.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

QString PocketSphinxModel::defaultModelRoot()
{
    return QStringLiteral(TOVALY_POCKETSPHINX_MODEL_DIR);
}

std::optional<PocketSphinxModel> PocketSphinxModel::forLocale(const QString& localeIdentifier, const QString& modelRoot)
{
    // A language code, then optional script, region or variant parts.
    static const QRegularExpression shape(QStringLiteral("\\A([A-Za-z]{2,3})([-_][A-Za-z0-9]{1,8})*\\z"));
    const QRegularExpressionMatch match = shape.match(localeIdentifier);
    if (!match.hasMatch())
        return std::nullopt;
    // For example, "en_GB" gives "en" and the "en-US" model, "fr-FR" matches but gives none, and
    // "english" fails the shape.
    const QString language = match.captured(1).toLower();
    if (language == QLatin1String("en"))
        return PocketSphinxModel(QStringLiteral("en-US"), modelRoot);
    return std::nullopt;
}

QString PocketSphinxModel::acousticModelPath() const
{
    return QDir(m_folder).filePath(QStringLiteral("en-us"));
}

QString PocketSphinxModel::languageModelPath() const
{
    return QDir(m_folder).filePath(QStringLiteral("en-us.lm.bin"));
}

QString PocketSphinxModel::dictionaryPath() const
{
    return QDir(m_folder).filePath(QStringLiteral("cmudict-en-us.dict"));
}

bool PocketSphinxModel::isInstalled() const
{
    const QDir acoustic(acousticModelPath());
    // All six of these files must exist in the acoustic model folder.
    for (const char* name : { "mdef", "means", "variances", "transition_matrices", "feat.params", "noisedict" }) {
        if (!QFileInfo(acoustic.filePath(QLatin1String(name))).isFile())
            return false;
    }
    // Only one of these two files needs to exist.
    if (!QFileInfo(acoustic.filePath(QStringLiteral("sendump"))).isFile()
        && !QFileInfo(acoustic.filePath(QStringLiteral("mixture_weights"))).isFile())
        return false;
    return QFileInfo(languageModelPath()).isFile() && QFileInfo(dictionaryPath()).isFile();
}
