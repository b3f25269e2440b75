#pragma once

#include "DictionaryMatcher.h"

#include <QList>
#include <QString>

class VocabularyEntry;
struct Snippet;
struct AppSettings;

// Turns the raw transcript of a finished dictation into the text that is
// shown, saved, copied and pasted. Pure: no state, and no failure reaches the
// caller.
class TextProcessor {
public:
    TextProcessor() = delete;

    // In this order: trims the text; removes the filler words "um" and "uh"
    // and repairs the spacing they leave (when settings.removeFillers is on);
    // answers the content of the first snippet whose trigger is the whole
    // text, ignoring case and diacritics, when that content is not blank;
    // replaces the dictionary's matching phrases by their preferred texts;
    // capitalises the first character and ends a text that ends in a letter or
    // a number with a full stop (when settings.smartPunctuation is on). The
    // result may be empty.
    static QString process(const QString& text, const QList<VocabularyEntry>& vocabulary,
        const QList<Snippet>& snippets, const AppSettings& settings);

private:
    static QString removingFillers(QString text);
    // The first snippet that matches the whole (trimmed) text, when its
    // content is not blank. An empty text and a blank trigger match nothing.
    static const Snippet* expandingSnippet(const QString& text, const QList<Snippet>& snippets);
    static QString smartlyPunctuated(QString text);

    // Every whole-word, case-insensitive occurrence of `phrase` replaced by
    // `replacement`, inserted literally.
    static QString replaceWholePhrase(const QString& in, const QString& phrase, const QString& replacement);
    // `text` with each range replaced by its text; the ranges are in order and
    // do not overlap.
    static QString replacing(const QString& text, const QList<DictionaryMatcher::Replacement>& replacements);
};
