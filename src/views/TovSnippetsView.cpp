/*
 * Fills the library page with snippets. showItems filters the store's snippets by the search,
 * keeps the result in m_filtered, and gives the virtual list one item per snippet. The list makes
 * cards on demand through makeCard, binds a card to an index with setSnippet, and estimates row
 * heights with TovSnippetCard::estimatedHeight. showItems runs again whenever the store reports
 * changed snippets. openEditor keeps the draft and the sheet until the sheet's close callback
 * clears both.
 */
#include "views/TovSnippetsView.h"

#include "app/AppStore.h"
#include "views/TovIconButton.h"
#include "views/TovLibraryFilter.h"
#include "views/TovSnippetCard.h"
#include "views/TovSnippetEditor.h"
#include "views/TovVirtualList.h"

TovSnippetsView::TovSnippetsView(AppStore& store, QWidget* parent)
    : TovLibraryPage(store,
          { tr("Say a little. Write a lot."), tr("Snippets"),
              tr("Turn short spoken phrases into the text you find yourself repeating."), tr("Search your snippets"),
              tr("New snippet"), QStringLiteral("text.bubble"), tr("A shortcut for your voice."),
              tr("Try a phrase like “my signature” and pair it with your full sign-off. Dictate the phrase on its "
                 "own to expand it."),
              tr("No matching snippets."), tr("Try searching for a trigger phrase or part of its text."),
              tr("Dictate a trigger phrase on its own. It expands when you finish.") },
          parent)
    , m_list(new TovVirtualList(
          this, 14, [this](QWidget* parent) { return makeCard(parent); },
          [this](QWidget* card, qsizetype index) {
              // Both this binder and the estimator below index m_filtered, so it must match the
              // items last given to the list.
              static_cast<TovSnippetCard*>(card)->setSnippet(m_filtered.at(index));
          },
          [this](qsizetype index, int width) {
              return TovSnippetCard::estimatedHeight(m_filtered.at(index), width);
          }))
{
    setObjectName(QStringLiteral("snippetsPage"));
    m_list->setObjectName(QStringLiteral("snippetList"));
    setList(m_list);
    // Any change to the store's snippets filters and lists them again.
    connect(&m_store, &AppStore::snippetsChanged, this, &TovSnippetsView::showItems);
    showItems();
}

void TovSnippetsView::showItems()
{
    QList<Snippet> filtered = TovLibraryFilter::snippets(m_store.snippets(), search());
    // What a row shows: it is shown again when that changes.
    QList<TovVirtualList::Item> items;
    items.reserve(filtered.size());
    // The id identifies the row; the hash of trigger and content (seed 0) changes when what its
    // card shows changes.
    for (const Snippet& snippet : std::as_const(filtered))
        items.append({ snippet.id, qHashMulti(0, snippet.trigger, snippet.content) });
    // The list reads the items by their place in filtered(): the two change
    // together, before anything else can lay the page out.
    m_filtered = std::move(filtered);
    if (m_filtered.isEmpty())
        takeFocusFrom(m_list);
    m_list->setItems(items);
    // The empty state and the list are toggled together from the same check, so one of them is
    // shown.
    showEmptyState(m_filtered.isEmpty());
    m_list->setVisible(!m_filtered.isEmpty());
}

QList<TovSnippetCard*> TovSnippetsView::cards() const
{
    return m_list->rowsAs<TovSnippetCard>();
}

TovSnippetCard* TovSnippetsView::makeCard(QWidget* parent)
{
    auto* card = new TovSnippetCard(parent);
    connect(
        card, &TovSnippetCard::copyRequested, this, [this, card] { m_store.copyTranscript(card->snippet().content); });
    connect(card, &TovSnippetCard::editRequested, this, [this, card] {
        // The edit button is recorded as the sheet's opener before the sheet opens.
        setSheetOpener(card->editButton());
        openEditor(card->snippet());
    });
    // The card shows another snippet once this one is gone.
    connect(card, &TovSnippetCard::deleteRequested, this, [this, card] {
        // Copied rather than referenced, so the argument stays fixed even if the store's change
        // rebinds this card during the call.
        const Snippet snippet = card->snippet();
        m_store.deleteSnippet(snippet);
    });
    return card;
}

void TovSnippetsView::openEditor(const std::optional<Snippet>& snippet)
{
    // A fresh draft from the snippet, or a new one for nullopt. The editor takes its own copy, so
    // m_editorDraft keeps the starting draft and not the user's edits.
    m_editorDraft = SnippetEditorDraft(snippet);
    m_editor = new TovSnippetEditor(m_store, *m_editorDraft, this);
    // The close callback clears both, so editorDraft() and editor() show no editor while it is
    // closed.
    presentSheet(m_editor, [this] {
        m_editorDraft.reset();
        m_editor = nullptr;
    });
}

TovSnippetEditor* TovSnippetsView::editor() const
{
    // m_editor is a QPointer, so this reads null once the sheet object is destroyed.
    return m_editor;
}
