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
class TovVirtualList;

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
    TovVirtualList* rowList() const { return m_rows; }
    // The rows of the entries in view, in the order of filtered().
    QList<TovDictionaryRow*> rows() const;
    // The dividers below the rows in view but the last entry's, in order, in
    // the entry list's coordinates.
    QList<QRect> dividers() const;

    // Opens the editor on `entry`, or on a new entry.
    void openEditor(const std::optional<VocabularyEntry>& entry = std::nullopt);
    // The draft of the open editor and the editor itself; none while closed.
    const std::optional<DictionaryEditorDraft>& editorDraft() const { return m_editorDraft; }
    TovDictionaryEditor* editor() const;

    static constexpr int dividerInset = 20;

protected:
    void showItems() override;
    void addItem() override { openEditor(); }

private:
    TovDictionaryRow* makeRow(QWidget* parent);

    TovOutlinedBox* m_list;
    TovVirtualList* m_rows;
    QList<VocabularyEntry> m_filtered;
    std::optional<DictionaryEditorDraft> m_editorDraft;
    QPointer<TovDictionaryEditor> m_editor;
};
