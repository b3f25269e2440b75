#include "views/TovTextSearch.h"

#include "core/UnicodeText.h"

QString TovTextSearch::key(const QString& text)
{
    // Folding works on the decomposed form; composing it again keeps a base
    // letter and its accent together, so that a search for the bare letter
    // does not find the accented one.
    return UnicodeText::caseFoldKey(text).normalized(QString::NormalizationForm_C);
}

bool TovTextSearch::contains(const QString& text, const QString& search)
{
    if (search.isEmpty())
        return true;
    return key(text).contains(key(search));
}
