#pragma once

#include <QList>
#include <QString>

class VocabularyEntry;
struct Snippet;
struct AppSettings;

// Turns the raw transcript of a finished dictation into the text that is
// shown, saved, copied and pasted. Pure: no state, and no failure reaches the
// caller.
namespace TextProcessor {

// In this order: trims the text; removes the filler words "um" and "uh"
// and repairs the spacing they leave (when settings.removeFillers is on);
// answers the content of the first snippet whose trigger is the whole
// text, ignoring case and diacritics, when that content is not blank;
// replaces the dictionary's matching phrases by their preferred texts;
// capitalises the first character and ends a text that ends in a letter or
// a number with a full stop (when settings.smartPunctuation is on). The
// result may be empty.
QString process(const QString& text, const QList<VocabularyEntry>& vocabulary, const QList<Snippet>& snippets,
    const AppSettings& settings);

} // namespace TextProcessor
