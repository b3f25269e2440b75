#pragma once

#include "core/VocabularyEntry.h"
#include "views/DictionaryEditorDraft.h"
#include "views/TovLibraryPage.h"

#include <QList>
#include <QPointer>
#include <optional>

class TovDictionaryEditor;
class TovDictionaryRow;
class TovOutlinedBox;

// The Dictionary page: the user's dictionary entries narrowed by a search
// and sorted by preferred text; each can be copied, edited or deleted, and
// new ones added, in the entry editor sheet. The page owns only its search
// text and the draft of an open editor; the entries belong to the store.
class TovDictionaryView : public TovLibraryPage {
    Q_OBJECT
public:
    explicit TovDictionaryView(AppStore& store, QWidget* parent = nullptr);

    // The entries that match the search, in the order shown.
    const QList<VocabularyEntry>& filtered() const { return m_filtered; }

    // The rows with dividers between them, on one rounded ground; hidden
    // while nothing matches.
    QWidget* entryList() const;
    // The rows made so far, for the first entries of filtered().
    const QList<TovDictionaryRow*>& rows() const { return m_rows; }
    // The dividers between the rows, in order.
    const QList<QWidget*>& dividers() const { return m_dividers; }

    // Opens the editor on `entry`, or on a new entry.
    void openEditor(const std::optional<VocabularyEntry>& entry = std::nullopt);
    // The draft of the open editor and the editor itself; none while closed.
    const std::optional<DictionaryEditorDraft>& editorDraft() const { return m_editorDraft; }
    TovDictionaryEditor* editor() const;

    static constexpr int dividerInset = 20;

protected:
    void showItems() override;
    void addItem() override { openEditor(); }
    void clearRows() override;
    void appendRow(qsizetype index) override;

private:
    TovOutlinedBox* m_list;
    QList<VocabularyEntry> m_filtered;
    QList<TovDictionaryRow*> m_rows;
    QList<QWidget*> m_dividers;
    std::optional<DictionaryEditorDraft> m_editorDraft;
    QPointer<TovDictionaryEditor> m_editor;
};
