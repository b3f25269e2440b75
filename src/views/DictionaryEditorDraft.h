#pragma once

#include "core/VocabularyEntry.h"
#include "views/DictionaryVariantInput.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

// The dictionary editor's working copy of one entry: the preferred name and
// the variant rows as typed. Nothing reaches the dictionary until a save.
struct DictionaryEditorDraft {
    // New for every draft, so that every Add or Edit opens a fresh editor.
    QUuid id = QUuid::createUuid();
    // The entry being edited; none for a new entry.
    std::optional<QUuid> entryID;
    QList<DictionaryVariantInput> variants;
    // The preferred name or phrase.
    QString replacement;

    // A new entry (no id, one empty variant row, no name), or `entry` as it
    // is: one row per matching phrase, the preferred text as the name.
    explicit DictionaryEditorDraft(const std::optional<VocabularyEntry>& entry = std::nullopt);

    bool isNewEntry() const { return !entryID.has_value(); }
    // The preferred name without white space at its ends.
    QString preferredText() const;
    // Whether the preferred name holds anything but white space.
    bool canSave() const;

    // The entry a save hands to the dictionary: the trimmed name as the
    // replacement; the normalised variants (trimmed, blank ones dropped, the
    // first of those equal ignoring case kept), the first as the phrase and
    // the rest as aliases, or the name as the phrase when there are none.
    // A new entry takes `newEntryID`. None while the name is blank.
    std::optional<VocabularyEntry> entry(const QUuid& newEntryID = QUuid::createUuid()) const;
    // Whether the entry being edited is still in `vocabulary` (a new one always is).
    bool isAvailable(const QList<VocabularyEntry>& vocabulary) const;

    // Adds an empty row at the end.
    void addVariant();
    // Removes the row with `rowID`, if there is one.
    void removeVariant(const QUuid& rowID);
    // A lone row stays so that there is always a field to type into.
    bool canRemoveVariants() const { return variants.size() != 1; }

    // The height of the variant list for `rows` rows: 36 a row, at most 200.
    static int variantListHeight(qsizetype rows);
    static constexpr int variantRowHeight = 36;
    static constexpr int maximumVariantListHeight = 200;

    // The message of a save whose entry has left the dictionary meanwhile.
    static QString unavailableMessage();
};
