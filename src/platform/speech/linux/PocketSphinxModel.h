#pragma once

#include <QString>
#include <optional>

// A PocketSphinx language model on disk: its acoustic model folder, language
// model and pronunciation dictionary. Debian ships US English only, which
// serves every English locale.
class PocketSphinxModel {
public:
    // The folder Debian installs the English model in.
    static QString defaultModelRoot();

    // The model for a locale identifier ("en", "en-AU", "en_GB"...), looked up
    // under `modelRoot`, or none when no model serves the language. The
    // identifier only selects an entry of a fixed table: it never becomes part
    // of a path.
    static std::optional<PocketSphinxModel> forLocale(const QString& localeIdentifier, const QString& modelRoot);
    // The locale a model serves ("en-US").
    const QString& locale() const { return m_locale; }

    QString acousticModelPath() const;
    QString languageModelPath() const;
    QString dictionaryPath() const;
    // Whether every file the decoder needs is present.
    bool isInstalled() const;

    bool operator==(const PocketSphinxModel&) const = default;

private:
    PocketSphinxModel(QString locale, QString folder)
        : m_locale(std::move(locale))
        , m_folder(std::move(folder))
    {
    }
    QString m_locale;
    QString m_folder;
};
