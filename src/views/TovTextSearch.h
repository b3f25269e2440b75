#pragma once

#include <QString>

// The search of the list pages: a text matches when it contains the search
// text, ignoring case (full case folding) and treating canonically equivalent
// characters alike, while accents and other marks still count ("cafe" does
// not find "café"). The search text is used as typed, spaces included.
namespace TovTextSearch {

// The form of a text that searches compare: case-folded and composed.
QString key(const QString& text);
// Whether `text` contains `search`; every text contains the empty search.
bool contains(const QString& text, const QString& search);

} // namespace TovTextSearch
