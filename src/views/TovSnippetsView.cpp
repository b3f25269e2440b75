#include "views/TovSnippetsView.h"

#include "app/AppStore.h"
#include "views/TovLibraryFilter.h"
#include "views/TovSnippetCard.h"
#include "views/TovSnippetEditor.h"

#include <QVBoxLayout>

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
    , m_list(new QWidget)
    , m_listLayout(new QVBoxLayout(m_list))
{
    setObjectName(QStringLiteral("snippetsPage"));
    m_list->setObjectName(QStringLiteral("snippetList"));
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(14);
    setList(m_list);
    connect(&m_store, &AppStore::snippetsChanged, this, &TovSnippetsView::showItems);
    showItems();
}

void TovSnippetsView::showItems()
{
    m_filtered = TovLibraryFilter::snippets(m_store.snippets(), search());
    showEmptyState(m_filtered.isEmpty());
    m_list->setVisible(!m_filtered.isEmpty());
    showRows(m_filtered.size());
}

void TovSnippetsView::clearRows()
{
    // The old cards go once the click that may have led here is handled.
    for (TovSnippetCard* card : std::as_const(m_cards)) {
        m_listLayout->removeWidget(card);
        card->hide();
        card->deleteLater();
    }
    m_cards.clear();
}

void TovSnippetsView::appendRow(qsizetype index)
{
    auto* card = new TovSnippetCard(m_filtered.at(index), m_list);
    connect(card, &TovSnippetCard::copyRequested, this, [this, card] { m_store.copyTranscript(card->snippet().content); });
    connect(card, &TovSnippetCard::editRequested, this, [this, card] { openEditor(card->snippet()); });
    connect(card, &TovSnippetCard::deleteRequested, this, [this, card] { m_store.deleteSnippet(card->snippet()); });
    m_listLayout->addWidget(card);
    m_cards.append(card);
}

void TovSnippetsView::openEditor(const std::optional<Snippet>& snippet)
{
    m_editorDraft = SnippetEditorDraft(snippet);
    m_editor = new TovSnippetEditor(m_store, *m_editorDraft, this);
    presentSheet(m_editor, [this] {
        m_editorDraft.reset();
        m_editor = nullptr;
    });
}

TovSnippetEditor* TovSnippetsView::editor() const
{
    return m_editor;
}
