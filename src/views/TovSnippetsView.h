#pragma once

#include "core/Models.h"
#include "views/SnippetEditorDraft.h"
#include "views/TovLibraryPage.h"

#include <QList>
#include <QPointer>
#include <optional>

class TovSnippetCard;
class TovSnippetEditor;
class TovVirtualList;

// The Snippets page: the user's snippets narrowed by a search and sorted by
// trigger, one card each; a snippet's text can be copied, the snippet edited
// or deleted, and new ones made, in the snippet editor sheet. The page owns
// only its search text and the draft of an open editor; the snippets belong
// to the store.
class TovSnippetsView : public TovLibraryPage {
    Q_OBJECT
public:
    explicit TovSnippetsView(AppStore& store, QWidget* parent = nullptr);

    // The snippets that match the search, in the order shown.
    const QList<Snippet>& filtered() const { return m_filtered; }
    // The cards, hidden while nothing matches.
    TovVirtualList* cardList() const { return m_list; }
    // The cards of the snippets in view, in the order of filtered().
    QList<TovSnippetCard*> cards() const;

    // Opens the editor on `snippet`, or on a new snippet.
    void openEditor(const std::optional<Snippet>& snippet = std::nullopt);
    // The draft of the open editor and the editor itself; none while closed.
    const std::optional<SnippetEditorDraft>& editorDraft() const { return m_editorDraft; }
    TovSnippetEditor* editor() const;

protected:
    void showItems() override;
    void addItem() override { openEditor(); }

private:
    TovSnippetCard* makeCard(QWidget* parent);

    TovVirtualList* m_list;
    QList<Snippet> m_filtered;
    std::optional<SnippetEditorDraft> m_editorDraft;
    QPointer<TovSnippetEditor> m_editor;
};
