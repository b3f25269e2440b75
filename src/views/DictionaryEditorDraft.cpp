/*
 * Converts between a stored vocabulary entry and the editor's rows. The constructor spreads an
 * entry into variant rows, and entry() rebuilds one from the rows, keeping the edited entry's id.
 */
#include "views/DictionaryEditorDraft.h"

#include "core/UnicodeText.h"

#include <QCoreApplication>
#include <algorithm>

DictionaryEditorDraft::DictionaryEditorDraft(const std::optional<VocabularyEntry>& entry)
{
    if (!entry) {
        variants.append(DictionaryVariantInput());
        return;
    }
    entryID = entry->id;
    for (const QString& phrase : entry->matchingPhrases())
        variants.append(DictionaryVariantInput(phrase));
    replacement = entry->preferredText();
}

QString DictionaryEditorDraft::preferredText() const
{
    return UnicodeText::trimmed(replacement);
}

bool DictionaryEditorDraft::canSave() const
{
    return !preferredText().isEmpty();
}

std::optional<VocabularyEntry> DictionaryEditorDraft::entry(const QUuid& newEntryID) const
{
    const QString preferred = preferredText();
    if (preferred.isEmpty())
        return std::nullopt;
    QStringList typed;
    typed.reserve(variants.size());
    for (const DictionaryVariantInput& row : variants)
        typed.append(row.text);
    QStringList phrases = VocabularyEntry::normalizedPhrases(typed);
    // When normalisation leaves no phrase, the trimmed name becomes the phrase as well as the
    // replacement, with no aliases. Otherwise the first phrase is taken off the list and the rest
    // become aliases.
    const QString phrase = phrases.isEmpty() ? preferred : phrases.takeFirst();
    return VocabularyEntry(entryID.value_or(newEntryID), phrase, preferred, phrases);
}

bool DictionaryEditorDraft::isAvailable(const QList<VocabularyEntry>& vocabulary) const
{
    if (!entryID)
        return true;
    // Only ids are compared, so an entry changed elsewhere still counts as available, while one
    // deleted elsewhere does not.
    return std::any_of(vocabulary.begin(), vocabulary.end(),
        [&](const VocabularyEntry& entry) { return entry.id == *entryID; });
}

void DictionaryEditorDraft::addVariant()
{
    variants.append(DictionaryVariantInput());
}

void DictionaryEditorDraft::removeVariant(const QUuid& rowID)
{
    variants.removeIf([&](const DictionaryVariantInput& row) { return row.id == rowID; });
}

int DictionaryEditorDraft::variantListHeight(qsizetype rows)
{
    // E.g. 3 rows give 108, 6 rows give 216 capped to 200, and a negative count gives 0.
    return int(std::min<qsizetype>(maximumVariantListHeight, variantRowHeight * std::max<qsizetype>(rows, 0)));
}

QString DictionaryEditorDraft::unavailableMessage()
{
    return QCoreApplication::translate(
        "TovDictionaryEditor", "This entry is no longer available. Close the editor and try again.");
}
