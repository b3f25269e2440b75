#pragma once

#include "core/Models.h"

#include <QList>
#include <QLocale>
#include <QString>

// What the Dictionary and Snippets pages list: the entries that contain the
// search text (as typed, case ignored), sorted by their name in the user's
// locale with case ignored and runs of digits compared by value, so "item 2"
// comes before "item 10". Names that compare equal that way are ordered by
// case; names equal in every respect keep their library order.
namespace TovLibraryFilter {

// Entries whose preferred text or one of whose matching phrases contains
// `search`, by preferred text.
QList<VocabularyEntry> dictionary(
    const QList<VocabularyEntry>& vocabulary, const QString& search, const QLocale& locale = QLocale());
// Snippets whose trigger or content contains `search`, by trigger.
QList<Snippet> snippets(const QList<Snippet>& snippets, const QString& search, const QLocale& locale = QLocale());

} // namespace TovLibraryFilter
