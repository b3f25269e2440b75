/*
 * Builds the History page. A tool row holds the search field, Export, and a "…" button whose menu
 * holds delete-all; below it sit an empty-state card, a count label and a virtual list of record
 * cards. showHistory runs on every search edit and on every historyChanged from the store. It
 * filters the store's history into m_filtered, gives the list one item per record and switches
 * between the empty card and the count with the list. After each history change, findSharedIds
 * must run before showHistory, because the list items depend on m_sharedIds. Cards only forward
 * copy and delete requests to the store.
 */
#include "views/TovHistoryView.h"

#include "app/AppStore.h"
#include "views/TovCard.h"
#include "views/TovConfirmationDialog.h"
#include "views/TovEmptyState.h"
#include "views/TovFocus.h"
#include "views/TovFont.h"
#include "views/TovIcons.h"
#include "views/TovLabel.h"
#include "views/TovLayout.h"
#include "views/TovPageHeader.h"
#include "views/TovPalette.h"
#include "views/TovRecordCard.h"
#include "views/TovSearchField.h"
#include "views/TovTextSearch.h"
#include "views/TovVirtualList.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QFocusEvent>
#include <QPainter>
#include <QToolButton>

namespace {

// The "…" button: the symbol alone, and the focus ring when the keyboard
// brought the focus.
class OptionsButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QToolButton::paintEvent(event);
        // The ring is drawn over the stock painting, and only while the button has focus that came
        // from the keyboard, so a mouse press never shows it.
        if (hasFocus() && m_keyboardFocus) {
            QPainter painter(this);
            TovFocus::paintRing(painter, QRectF(rect()), 4);
        }
    }
    void focusInEvent(QFocusEvent* event) override
    {
        // Decided anew at each focus-in; paintEvent reads the flag to choose whether to draw the
        // ring.
        m_keyboardFocus = TovFocus::cameByKeyboard(*this, *event);
        QToolButton::focusInEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        // Cleared on focus-out, so a later focus that comes from the mouse never inherits a ring
        // from an earlier one.
        m_keyboardFocus = false;
        QToolButton::focusOutEvent(event);
    }

private:
    bool m_keyboardFocus = false;
};

} // namespace

TovHistoryView::TovHistoryView(AppStore& store, QWidget* parent)
    : TovPageFrame(25, parent)
    , m_store(store)
{
    setObjectName(QStringLiteral("historyPage"));
    // Widgets are added to the column in page order from top to bottom: header, tool row, empty
    // card, count, list.
    QWidget* content = columnWidget();
    column()->addWidget(new TovPageHeader(tr("A place for every thought"), tr("History"),
        tr("Find, copy, and revisit the words you’ve captured."), content));

    // Tool row.
    auto* tools = new QWidget(content);
    auto* toolRow = TovLayout::row(12, tools);
    m_search = new TovSearchField(tr("Search your dictations"), tools);
    m_export = new QPushButton(TovIcons::icon(QStringLiteral("square.and.arrow.up"), TovPalette::ink()), tr("Export"), tools);
    m_export->setObjectName(QStringLiteral("exportHistory"));
    m_export->setFont(TovFont::system(13));
    m_export->setCursor(Qt::PointingHandCursor);
    m_options = new OptionsButton(tools);
    m_options->setObjectName(QStringLiteral("historyOptions"));
    m_options->setAccessibleName(tr("History options"));
    m_options->setToolTip(tr("History options"));
    m_options->setIcon(TovIcons::icon(QStringLiteral("ellipsis"), TovPalette::ink()));
    m_options->setIconSize(QSize(16, 16));
    m_options->setFixedWidth(24);
    m_options->setAutoRaise(true);
    // With InstantPopup, any press opens the menu, so the button has no click action of its own.
    // The style sheet removes the frame and the menu arrow, leaving only the ellipsis icon.
    m_options->setPopupMode(QToolButton::InstantPopup);
    m_options->setCursor(Qt::PointingHandCursor);
    m_options->setStyleSheet(QStringLiteral(
        "QToolButton { border: none; background: transparent; padding: 0; }"
        "QToolButton::menu-indicator { image: none; width: 0; }"));
    // Drawn in the window's palette, whatever the desktop's colour scheme
    // (a child of the button would take its style sheet instead).
    auto* menu = new QMenu(tools);
    menu->setAttribute(Qt::WA_WindowPropagation);
    m_deleteAll = menu->addAction(
        TovIcons::icon(QStringLiteral("trash"), TovPalette::failureText()), tr("Delete all history…"));
    m_deleteAll->setObjectName(QStringLiteral("deleteAllHistory"));
    m_options->setMenu(menu);
    // Only the search field stretches (factor 1); Export and the options button keep their own
    // widths.
    toolRow->addWidget(m_search, 1);
    toolRow->addWidget(m_export);
    toolRow->addWidget(m_options);
    column()->addWidget(tools);

    // Starts blank; showHistory fills in the icon, title and message each time the filtered list
    // turns out empty.
    m_emptyState = new TovEmptyState({}, {}, {});
    m_emptyCard = new TovCard(m_emptyState, content);
    m_emptyCard->setObjectName(QStringLiteral("historyEmpty"));
    column()->addWidget(m_emptyCard);

    m_count = new TovLabel({}, TovFont::system(11), TovPalette::muted(), content);
    m_count->setObjectName(QStringLiteral("historyCount"));
    column()->addWidget(m_count);

    // The callbacks make a card, fill a card with the record at an index of m_filtered, and
    // estimate that record's height at a width. Both index callbacks read m_filtered, so the list
    // must never hold more items than m_filtered has records.
    m_list = new TovVirtualList(
        this, 14, [this](QWidget* parent) { return makeCard(parent); },
        [this](QWidget* card, qsizetype index) { static_cast<TovRecordCard*>(card)->setRecord(m_filtered.at(index)); },
        [this](qsizetype index, int width) { return TovRecordCard::estimatedHeight(m_filtered.at(index), width); },
        content);
    m_list->setObjectName(QStringLiteral("historyList"));
    column()->addWidget(m_list);

    // Every edit of the search text re-filters the whole history.
    connect(m_search, &TovSearchField::textChanged, this, &TovHistoryView::showHistory);
    connect(m_export, &QPushButton::clicked, this, [this] { m_store.exportHistory(); });
    connect(m_deleteAll, &QAction::triggered, this, &TovHistoryView::confirmClear);
    // Shared ids are recounted first, because showHistory uses m_sharedIds to build the item keys.
    connect(&m_store, &AppStore::historyChanged, this, [this] {
        findSharedIds();
        showHistory();
    });

    // The same order runs once here, so the page is filled before it is first shown.
    findSharedIds();
    showHistory();
}

QWidget* TovHistoryView::emptyCard() const
{
    return m_emptyCard;
}

// A stateless check through TovTextSearch::contains; it does not use the m_searchKeys cache that
// showHistory relies on.
bool TovHistoryView::matches(const TranscriptRecord& record, const QString& search)
{
    return TovTextSearch::contains(record.text, search);
}

// Only a hand-edited library has records that share an id.
void TovHistoryView::findSharedIds()
{
    // One pass over the history: an id seen for the first time goes into seen, and any later
    // sighting goes into m_sharedIds. Ids A, B, A, A give seen {A, B} and shared {A}.
    m_sharedIds.clear();
    QSet<QUuid> seen;
    seen.reserve(m_store.history().size());
    for (const TranscriptRecord& record : m_store.history()) {
        if (seen.contains(record.id))
            m_sharedIds.insert(record.id);
        else
            seen.insert(record.id);
    }
}

void TovHistoryView::showHistory()
{
    const QList<TranscriptRecord>& history = m_store.history();
    const QString search = m_search->text();
    QList<TranscriptRecord> filtered;
    // An empty search shows the whole history unfiltered, in its own order.
    if (search.isEmpty()) {
        filtered = history;
    } else {
        // The search text is turned into its key once per call; each record's cached key is then
        // tested for containing it.
        const QString key = TovTextSearch::key(search);
        for (const TranscriptRecord& record : history) {
            // The search form of a record's text is worked out once, at the
            // first search that needs it (again only for a record that shares
            // its id with another one, in a hand-edited library).
            auto cached = m_searchKeys.find(record.id);
            // The entry is rebuilt when the id is missing from the cache or when its stored text
            // differs from the record's text. Two records sharing an id with different texts
            // therefore overwrite each other's entry on every search.
            if (cached == m_searchKeys.end() || cached->text != record.text)
                cached = m_searchKeys.insert(record.id, { record.text, TovTextSearch::key(record.text) });
            if (cached->key.contains(key))
                filtered.append(record);
        }
    }
    // Records never change: the id alone says what a card shows, but for
    // the records that share their id with others.
    QList<TovVirtualList::Item> items;
    items.reserve(filtered.size());
    for (const TranscriptRecord& record : std::as_const(filtered)) {
        // The isEmpty test skips the set lookup in the usual case, where no id is shared.
        const bool shared = !m_sharedIds.isEmpty() && m_sharedIds.contains(record.id);
        // Each item is keyed by the record's id plus 0, or by the text's hash when the id is
        // shared. Two records with one id but different texts thus still give different items.
        items.append({ record.id, shared ? qHash(record.text) : 0 });
    }
    // The list reads the records by their place in filtered(): the two
    // change together, before anything else can lay the page out.
    m_filtered = std::move(filtered);
    m_list->setItems(items);

    // Both depend on the whole history, not on the filter: a search with no hits leaves Export and
    // delete-all enabled.
    m_export->setEnabled(!history.isEmpty());
    m_deleteAll->setEnabled(!history.isEmpty());

    const bool empty = m_filtered.isEmpty();
    m_emptyCard->setVisible(empty);
    m_count->setVisible(!empty);
    m_list->setVisible(!empty);
    // Two empty cases: with no search the history itself is empty; with a search, nothing matched.
    if (empty) {
        // The hint offers the shortcut only when the store reports it registered.
        if (search.isEmpty()) {
            m_emptyState->setIcon(QStringLiteral("clock"));
            m_emptyState->setTitle(tr("A fresh start."));
            m_emptyState->setMessage(m_store.isHotkeyRegistered()
                    ? tr("Completed dictations are saved here automatically. Start from Home or use Control Alt Space.")
                    : tr("Completed dictations are saved here automatically. Start from Home."));
        } else {
            m_emptyState->setIcon(QStringLiteral("magnifyingglass"));
            m_emptyState->setTitle(tr("No matching thoughts."));
            m_emptyState->setMessage(tr("Try a different word or clear the search to see every dictation."));
        }
    }
    const qsizetype count = m_filtered.size();
    // The count label is hidden when empty, so it shows 1 as "1 dictation" and 3 as "3
    // dictations".
    m_count->setText(QString::number(count) + QLatin1Char(' ') + (count == 1 ? tr("dictation") : tr("dictations")));
}

QList<TovRecordCard*> TovHistoryView::cards() const
{
    // Every row of the list comes from makeCard, so each one is a TovRecordCard.
    return m_list->rowsAs<TovRecordCard>();
}

TovRecordCard* TovHistoryView::makeCard(QWidget* parent)
{
    auto* card = new TovRecordCard(parent);
    // Both lambdas read card->record() when the signal fires, so they act on whatever record the
    // card shows at that moment.
    connect(card, &TovRecordCard::copyRequested, this, [this, card] { m_store.copyTranscript(card->record().text); });
    connect(card, &TovRecordCard::deleteRequested, this, [this, card] {
        // The card shows another record once this one is gone.
        const TranscriptRecord record = card->record();
        // The record is taken by value first, so the argument stays the same even when the card is
        // given another record during the store's change.
        m_store.deleteTranscript(record);
    });
    return card;
}

void TovHistoryView::confirmClear()
{
    // While a question is open the action does nothing. m_confirmation is a QPointer, so it turns
    // null once the dialog, deleted on close, is gone, and asking again then works.
    if (m_confirmation)
        return;
    auto* box = new TovConfirmationDialog(tr("Delete all dictation history?"),
        tr("This removes all saved dictations from Tovaly. This can’t be undone."), tr("Delete all history"), this);
    box->setObjectName(QStringLiteral("confirmClearHistory"));
    // Deleted when it closes, whether confirmed or cancelled, which also clears m_confirmation.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->confirmButton()->setObjectName(QStringLiteral("confirmDeleteAll"));
    box->cancelButton()->setObjectName(QStringLiteral("cancelDeleteAll"));
    // Only a confirmation clears the history; cancelling just closes the dialog.
    connect(box, &TovConfirmationDialog::confirmed, this, [this] { m_store.clearHistory(); });
    // Back to the menu's button, where the question came from.
    connect(box, &QDialog::finished, m_options, [this, box] { TovFocus::giveBack(*m_options, *box); });
    // Set before open(), so isConfirmingClear() is already true while the dialog is showing.
    m_confirmation = box;
    // open() shows the dialog window-modal and returns at once; the answer arrives through the
    // signals connected above.
    box->open();
}
