/*
 * Builds the Dictionary page on TovLibraryPage's frame and shows the store's vocabulary in a
 * virtual list inside an outlined box. showItems() runs at construction and on every
 * vocabularyChanged. It filters the store's entries by the search into m_filtered and gives the
 * list one item per entry, keyed by id with a hash of the fields the row shows. The list makes
 * rows with makeRow(), binds each with setEntry() by its index in m_filtered, and sizes it with
 * TovDictionaryRow::estimatedHeight(). Copy and delete go straight to the store, and edit goes
 * through openEditor(), whose draft and editor pointer last only while the sheet is open.
 */
#include "views/TovDictionaryView.h"

#include "app/AppStore.h"
#include "views/TovDictionaryEditor.h"
#include "views/TovDictionaryRow.h"
#include "views/TovIconButton.h"
#include "views/TovLibraryFilter.h"
#include "views/TovOutlinedBox.h"
#include "views/TovPalette.h"
#include "views/TovVirtualList.h"

#include <QVBoxLayout>

TovDictionaryView::TovDictionaryView(AppStore& store, QWidget* parent)
    : TovLibraryPage(store,
          { tr("Your words, understood"), tr("Dictionary"),
              tr("Give names, technical terms, and favorite phrases their proper spelling."),
              tr("Search your vocabulary"), tr("Add name or phrase"), QStringLiteral("character.book.closed"),
              tr("Make it your language."),
              tr("Add a preferred name or phrase, then give it the different spellings you see in your "
                 "transcriptions."),
              tr("No matching words."), tr("Try another search or add a name."),
              tr("Variants help recognition. Name corrections apply when you finish dictating.") },
          parent)
    , m_list(new TovOutlinedBox(TovPalette::withOpacity(Qt::white, 0.9), 14, 0))
    , m_rows(new TovVirtualList(
          this, 1, [this](QWidget* parent) { return makeRow(parent); },
          [this](QWidget* row, qsizetype index) {
              // Indexes m_filtered directly, so the items passed to setItems() have to match it
              // position for position.
              static_cast<TovDictionaryRow*>(row)->setEntry(m_filtered.at(index));
          },
          [this](qsizetype index, int width) {
              return TovDictionaryRow::estimatedHeight(m_filtered.at(index), width);
          }))
{
    setObjectName(QStringLiteral("dictionaryPage"));
    m_list->setObjectName(QStringLiteral("dictionaryList"));
    // The inset has the same value as the row padding (20).
    m_rows->setDivider(TovPalette::line(), dividerInset);
    m_list->contentLayout()->addWidget(m_rows);
    setList(m_list);
    // Any change to the store's vocabulary filters and shows the list again with the current
    // search.
    connect(&m_store, &AppStore::vocabularyChanged, this, &TovDictionaryView::showItems);
    showItems();
}

QWidget* TovDictionaryView::entryList() const
{
    return m_list;
}

void TovDictionaryView::showItems()
{
    QList<VocabularyEntry> filtered = TovLibraryFilter::dictionary(m_store.vocabulary(), search());
    // What a row shows: it is shown again when that changes.
    QList<TovVirtualList::Item> items;
    items.reserve(filtered.size());
    for (const VocabularyEntry& entry : std::as_const(filtered))
        items.append({ entry.id, qHashMulti(0, entry.phrase, entry.replacement, entry.aliases) });
    // The list reads the items by their place in filtered(): the two change
    // together, before anything else can lay the page out.
    m_filtered = std::move(filtered);
    // Done before the list is hidden below.
    if (m_filtered.isEmpty())
        takeFocusFrom(m_list);
    m_rows->setItems(items);
    showEmptyState(m_filtered.isEmpty());
    m_list->setVisible(!m_filtered.isEmpty());
}

QList<TovDictionaryRow*> TovDictionaryView::rows() const
{
    return m_rows->rowsAs<TovDictionaryRow>();
}

QList<QRect> TovDictionaryView::dividers() const
{
    QList<QRect> dividers = m_rows->dividerRects();
    for (QRect& divider : dividers)
        divider.translate(m_rows->pos());
    return dividers;
}

TovDictionaryRow* TovDictionaryView::makeRow(QWidget* parent)
{
    auto* row = new TovDictionaryRow(parent);
    // The lambda reads row->entry() at click time, so a row that has since been rebound to another
    // entry copies that entry.
    connect(row, &TovDictionaryRow::copyRequested, this,
        [this, row] { m_store.copyTranscript(row->entry().preferredText()); });
    connect(row, &TovDictionaryRow::editRequested, this, [this, row] {
        setSheetOpener(row->editButton());
        openEditor(row->entry());
    });
    // The row shows another entry once this one is gone.
    connect(row, &TovDictionaryRow::deleteRequested, this, [this, row] {
        // A copy, because entry() returns a reference into the row, and setEntry() overwrites that
        // when the list rebinds the row after the store changes.
        const VocabularyEntry entry = row->entry();
        m_store.deleteVocabulary(entry);
    });
    return row;
}

void TovDictionaryView::openEditor(const std::optional<VocabularyEntry>& entry)
{
    // A null entry starts a draft for a new entry, which is what addItem() asks for.
    m_editorDraft = DictionaryEditorDraft(entry);
    m_editor = new TovDictionaryEditor(m_store, *m_editorDraft, this);
    // When the sheet closes, the draft and the editor pointer are both cleared, so editorDraft()
    // and editor() report none.
    presentSheet(m_editor, [this] {
        m_editorDraft.reset();
        m_editor = nullptr;
    });
}

TovDictionaryEditor* TovDictionaryView::editor() const
{
    return m_editor;
}
