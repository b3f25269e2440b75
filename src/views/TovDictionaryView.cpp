#include "views/TovDictionaryView.h"

#include "app/AppStore.h"
#include "views/TovDictionaryEditor.h"
#include "views/TovDictionaryRow.h"
#include "views/TovGround.h"
#include "views/TovLibraryFilter.h"
#include "views/TovOutlinedBox.h"
#include "views/TovPalette.h"

#include <QHBoxLayout>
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
{
    setObjectName(QStringLiteral("dictionaryPage"));
    m_list->setObjectName(QStringLiteral("dictionaryList"));
    setList(m_list);
    connect(&m_store, &AppStore::vocabularyChanged, this, &TovDictionaryView::showItems);
    showItems();
}

QWidget* TovDictionaryView::entryList() const
{
    return m_list;
}

void TovDictionaryView::showItems()
{
    m_filtered = TovLibraryFilter::dictionary(m_store.vocabulary(), search());
    showEmptyState(m_filtered.isEmpty());
    m_list->setVisible(!m_filtered.isEmpty());
    showRows(m_filtered.size());
}

void TovDictionaryView::clearRows()
{
    // The old rows go once the click that may have led here is handled.
    QVBoxLayout* rows = m_list->contentLayout();
    while (QLayoutItem* item = rows->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    m_rows.clear();
    m_dividers.clear();
}

void TovDictionaryView::appendRow(qsizetype index)
{
    QVBoxLayout* rows = m_list->contentLayout();
    if (index > 0) {
        auto* inset = new QWidget(m_list);
        auto* insetLayout = new QHBoxLayout(inset);
        insetLayout->setContentsMargins(dividerInset, 0, 0, 0);
        auto* divider = new TovGround(TovPalette::line(), 0, inset);
        divider->setFixedHeight(1);
        insetLayout->addWidget(divider);
        rows->addWidget(inset);
        m_dividers.append(divider);
    }
    auto* row = new TovDictionaryRow(m_filtered.at(index), m_list);
    connect(row, &TovDictionaryRow::copyRequested, this,
        [this, row] { m_store.copyTranscript(row->entry().preferredText()); });
    connect(row, &TovDictionaryRow::editRequested, this, [this, row] { openEditor(row->entry()); });
    connect(row, &TovDictionaryRow::deleteRequested, this, [this, row] { m_store.deleteVocabulary(row->entry()); });
    rows->addWidget(row);
    m_rows.append(row);
}

void TovDictionaryView::openEditor(const std::optional<VocabularyEntry>& entry)
{
    m_editorDraft = DictionaryEditorDraft(entry);
    m_editor = new TovDictionaryEditor(m_store, *m_editorDraft, this);
    presentSheet(m_editor, [this] {
        m_editorDraft.reset();
        m_editor = nullptr;
    });
}

TovDictionaryEditor* TovDictionaryView::editor() const
{
    return m_editor;
}
