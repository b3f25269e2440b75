#include "views/TovLibraryFilter.h"

#include "views/TovTextSearch.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <algorithm>
#include <functional>
#include <vector>

namespace {

// The C and POSIX locales carry no rules for ordering text, and a collator
// made for them compares code points ("Zebra" before "apple", "item 10"
// before "item 2"). The root order of the Unicode collation stands in for
// them; English uses it unchanged.
QLocale collationLocale(const QLocale& locale)
{
    return locale.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : locale;
}

// Sorts `items` by the name `nameOf` gives, as the class comment says.
template <typename T>
QList<T> sortedByName(QList<T> items, const QLocale& locale, const std::function<QString(const T&)>& nameOf)
{
    const QLocale collating = collationLocale(locale);
    QCollator caseless(collating);
    caseless.setCaseSensitivity(Qt::CaseInsensitive);
    caseless.setNumericMode(true);
    QCollator cased(collating);
    cased.setCaseSensitivity(Qt::CaseSensitive);
    cased.setNumericMode(true);

    struct Keyed {
        QCollatorSortKey caseless;
        QCollatorSortKey cased;
        qsizetype index;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString name = nameOf(items.at(i));
        keyed.push_back({ caseless.sortKey(name), cased.sortKey(name), i });
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (const int order = a.caseless.compare(b.caseless))
            return order < 0;
        return a.cased.compare(b.cased) < 0;
    });

    QList<T> sorted;
    sorted.reserve(items.size());
    for (const Keyed& item : keyed)
        sorted.append(std::move(items[item.index]));
    return sorted;
}

} // namespace

QList<VocabularyEntry> TovLibraryFilter::dictionary(
    const QList<VocabularyEntry>& vocabulary, const QString& search, const QLocale& locale)
{
    QList<VocabularyEntry> kept;
    for (const VocabularyEntry& entry : vocabulary) {
        const QStringList phrases = entry.matchingPhrases();
        if (TovTextSearch::contains(entry.preferredText(), search)
            || std::any_of(phrases.begin(), phrases.end(),
                [&](const QString& phrase) { return TovTextSearch::contains(phrase, search); }))
            kept.append(entry);
    }
    return sortedByName<VocabularyEntry>(
        std::move(kept), locale, [](const VocabularyEntry& entry) { return entry.preferredText(); });
}

QList<Snippet> TovLibraryFilter::snippets(const QList<Snippet>& snippets, const QString& search, const QLocale& locale)
{
    QList<Snippet> kept;
    for (const Snippet& snippet : snippets) {
        if (TovTextSearch::contains(snippet.trigger, search) || TovTextSearch::contains(snippet.content, search))
            kept.append(snippet);
    }
    return sortedByName<Snippet>(std::move(kept), locale, [](const Snippet& snippet) { return snippet.trigger; });
}
