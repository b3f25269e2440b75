#include "TextProcessor.h"

#include "DictionaryMatcher.h"
#include "Models.h"
#include "UnicodeText.h"
#include "VocabularyEntry.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

constexpr auto regexOptions = QRegularExpression::UseUnicodePropertiesOption;

// `text` with each range replaced by its text; the ranges are in order and
// do not overlap.
QString replacing(const QString& text, const QList<DictionaryMatcher::Replacement>& replacements)
{
    if (replacements.isEmpty())
        return text;
    QString result;
    result.reserve(text.size());
    qsizetype copied = 0;
    for (const DictionaryMatcher::Replacement& replacement : replacements) {
        result.append(QStringView(text).sliced(copied, replacement.start - copied));
        result.append(replacement.text);
        copied = replacement.start + replacement.length;
    }
    result.append(QStringView(text).sliced(copied));
    return result;
}

// Every whole-word, case-insensitive occurrence of `phrase` replaced by
// `replacement`, inserted literally.
QString replaceWholePhrase(const QString& in, const QString& phrase, const QString& replacement)
{
    const QRegularExpression pattern(
        u"(?<![\\p{L}\\p{N}_])"_s + QRegularExpression::escape(phrase) + u"(?![\\p{L}\\p{N}_])"_s,
        regexOptions | QRegularExpression::CaseInsensitiveOption);
    if (!pattern.isValid())
        return in;
    QList<DictionaryMatcher::Replacement> replacements;
    for (auto matches = pattern.globalMatch(in); matches.hasNext();) {
        const QRegularExpressionMatch match = matches.next();
        replacements.append({ match.capturedStart(), match.capturedLength(), replacement });
    }
    return replacing(in, replacements);
}

QString removingFillers(QString text)
{
    for (const QString& filler : { u"um"_s, u"uh"_s })
        text = replaceWholePhrase(text, filler, QString());
    // Deleting a word leaves its spaces and the punctuation after it behind.
    text.replace(QRegularExpression(u"[ \\t]{2,}"_s, regexOptions), u" "_s);
    text.replace(QRegularExpression(u" +([,.;!?])"_s, regexOptions), u"\\1"_s);
    return UnicodeText::trimmed(text);
}

// The first snippet that matches the whole (trimmed) text, when its
// content is not blank. An empty text and a blank trigger match nothing.
const Snippet* expandingSnippet(const QString& text, const QList<Snippet>& snippets)
{
    // Silence must not turn into a snippet's content: a blank trigger would
    // otherwise match every empty dictation.
    if (text.isEmpty())
        return nullptr;
    for (const Snippet& snippet : snippets) {
        if (UnicodeText::isBlank(snippet.trigger))
            continue;
        if (UnicodeText::equalIgnoringCaseAndDiacritics(UnicodeText::trimmed(snippet.trigger), text))
            return UnicodeText::isBlank(snippet.content) ? nullptr : &snippet;
    }
    return nullptr;
}

QString smartlyPunctuated(QString text)
{
    if (text.isEmpty())
        return text;
    text = UnicodeText::uppercasingFirstCharacter(text);
    if (UnicodeText::lastCharacterIsLetterOrNumber(text))
        text.append(u'.');
    return text;
}

} // namespace

QString TextProcessor::process(const QString& text, const QList<VocabularyEntry>& vocabulary,
    const QList<Snippet>& snippets, const AppSettings& settings)
{
    QString result = UnicodeText::trimmed(text);
    if (settings.removeFillers)
        result = removingFillers(std::move(result));
    if (const Snippet* snippet = expandingSnippet(result, snippets))
        return snippet->content;
    result = replacing(result, DictionaryMatcher::replacements(result, vocabulary));
    if (settings.smartPunctuation)
        result = smartlyPunctuated(std::move(result));
    return result;
}
