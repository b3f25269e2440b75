#include "views/TovHistoryView.h"

#include "app/AppStore.h"
#include "views/TovCard.h"
#include "views/TovEmptyState.h"
#include "views/TovFont.h"
#include "views/TovIcons.h"
#include "views/TovLabel.h"
#include "views/TovPageHeader.h"
#include "views/TovPalette.h"
#include "views/TovRecordCard.h"
#include "views/TovSearchField.h"
#include "views/TovTextSearch.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHash>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

TovHistoryView::TovHistoryView(AppStore& store, QWidget* parent)
    : TovPageFrame(25, parent)
    , m_store(store)
{
    setObjectName(QStringLiteral("historyPage"));
    QWidget* content = columnWidget();
    column()->addWidget(new TovPageHeader(tr("A place for every thought"), tr("History"),
        tr("Find, copy, and revisit the words you’ve captured."), content));

    // Tool row.
    auto* tools = new QWidget(content);
    auto* toolRow = new QHBoxLayout(tools);
    toolRow->setContentsMargins(0, 0, 0, 0);
    toolRow->setSpacing(12);
    m_search = new TovSearchField(tr("Search your dictations"), tools);
    m_export = new QPushButton(TovIcons::icon(QStringLiteral("square.and.arrow.up"), TovPalette::ink()), tr("Export"), tools);
    m_export->setObjectName(QStringLiteral("exportHistory"));
    m_export->setFont(TovFont::system(13));
    m_export->setCursor(Qt::PointingHandCursor);
    m_options = new QToolButton(tools);
    m_options->setObjectName(QStringLiteral("historyOptions"));
    m_options->setAccessibleName(tr("History options"));
    m_options->setToolTip(tr("History options"));
    m_options->setIcon(TovIcons::icon(QStringLiteral("ellipsis"), TovPalette::ink()));
    m_options->setIconSize(QSize(16, 16));
    m_options->setFixedWidth(24);
    m_options->setAutoRaise(true);
    m_options->setPopupMode(QToolButton::InstantPopup);
    m_options->setCursor(Qt::PointingHandCursor);
    m_options->setStyleSheet(QStringLiteral(
        "QToolButton { border: none; background: transparent; padding: 0; }"
        "QToolButton::menu-indicator { image: none; width: 0; }"));
    auto* menu = new QMenu(m_options);
    m_deleteAll = menu->addAction(
        TovIcons::icon(QStringLiteral("trash"), TovPalette::systemRed()), tr("Delete all history…"));
    m_deleteAll->setObjectName(QStringLiteral("deleteAllHistory"));
    m_options->setMenu(menu);
    toolRow->addWidget(m_search, 1);
    toolRow->addWidget(m_export);
    toolRow->addWidget(m_options);
    column()->addWidget(tools);

    m_emptyState = new TovEmptyState({}, {}, {});
    m_emptyCard = new TovCard(m_emptyState, content);
    m_emptyCard->setObjectName(QStringLiteral("historyEmpty"));
    column()->addWidget(m_emptyCard);

    m_count = new TovLabel({}, TovFont::system(11), TovPalette::muted(), content);
    m_count->setObjectName(QStringLiteral("historyCount"));
    column()->addWidget(m_count);

    m_list = new QWidget(content);
    m_list->setObjectName(QStringLiteral("historyList"));
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(14);
    column()->addWidget(m_list);

    connect(m_search, &TovSearchField::textChanged, this, &TovHistoryView::showHistory);
    connect(m_export, &QPushButton::clicked, this, [this] { m_store.exportHistory(); });
    connect(m_deleteAll, &QAction::triggered, this, &TovHistoryView::confirmClear);
    connect(&m_store, &AppStore::historyChanged, this, &TovHistoryView::showHistory);
    // More cards are made as the end of the list comes near, and until the
    // cards made fill the page.
    QScrollBar* scrollBar = verticalScrollBar();
    connect(scrollBar, &QScrollBar::valueChanged, this, &TovHistoryView::loadMoreIfNeeded);
    connect(scrollBar, &QScrollBar::rangeChanged, this, &TovHistoryView::loadMoreIfNeeded);

    showHistory();
}

QWidget* TovHistoryView::emptyCard() const
{
    return m_emptyCard;
}

bool TovHistoryView::matches(const TranscriptRecord& record, const QString& search)
{
    return TovTextSearch::contains(record.text, search);
}

void TovHistoryView::showHistory()
{
    const QList<TranscriptRecord>& history = m_store.history();
    const QString search = m_search->text();
    if (search.isEmpty()) {
        m_filtered = history;
    } else {
        m_filtered.clear();
        const QString key = TovTextSearch::key(search);
        for (const TranscriptRecord& record : history) {
            if (TovTextSearch::key(record.text).contains(key))
                m_filtered.append(record);
        }
    }

    m_export->setEnabled(!history.isEmpty());
    m_deleteAll->setEnabled(!history.isEmpty());

    const bool empty = m_filtered.isEmpty();
    m_emptyCard->setVisible(empty);
    m_count->setVisible(!empty);
    m_list->setVisible(!empty);
    if (empty) {
        if (search.isEmpty()) {
            m_emptyState->setIcon(QStringLiteral("clock"));
            m_emptyState->setTitle(tr("A fresh start."));
            m_emptyState->setMessage(tr("Completed dictations are saved here automatically. Start from Home or use "
                                        "Control Alt Space."));
        } else {
            m_emptyState->setIcon(QStringLiteral("magnifyingglass"));
            m_emptyState->setTitle(tr("No matching thoughts."));
            m_emptyState->setMessage(tr("Try a different word or clear the search to see every dictation."));
        }
    }
    const qsizetype count = m_filtered.size();
    m_count->setText(QString::number(count) + QLatin1Char(' ')
        + (count == 1 ? tr("dictation") : tr("dictations")));

    // As many cards as were shown before (so a delete keeps the place), and
    // at least one batch.
    showCards(qMin(count, qMax<qsizetype>(m_cards.size(), batchSize)));
    QTimer::singleShot(0, this, &TovHistoryView::loadMoreIfNeeded);
}

// Shows cards for the first `count` records of filtered(), keeping the cards
// of records that are still shown unchanged.
void TovHistoryView::showCards(qsizetype count)
{
    // Scrolling on: the cards shown stay as they are and more follow them.
    qsizetype kept = 0;
    while (kept < m_cards.size() && kept < count && m_cards.at(kept)->record() == m_filtered.at(kept))
        ++kept;
    if (kept == m_cards.size()) {
        for (qsizetype i = kept; i < count; ++i) {
            TovRecordCard* card = makeCard(m_filtered.at(i));
            m_cards.append(card);
            m_listLayout->addWidget(card);
        }
        return;
    }

    QHash<QUuid, TovRecordCard*> previous;
    for (TovRecordCard* card : std::as_const(m_cards)) {
        m_listLayout->removeWidget(card);
        previous.insert(card->record().id, card);
    }
    QList<TovRecordCard*> cards;
    cards.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const TranscriptRecord& record = m_filtered.at(i);
        TovRecordCard* card = previous.take(record.id);
        if (!card || !(card->record() == record)) {
            delete card;
            card = makeCard(record);
        }
        cards.append(card);
        m_listLayout->addWidget(card);
    }
    qDeleteAll(previous);
    m_cards = cards;
}

TovRecordCard* TovHistoryView::makeCard(const TranscriptRecord& record)
{
    auto* card = new TovRecordCard(record, m_list);
    connect(card, &TovRecordCard::copyRequested, this, [this, card] { m_store.copyTranscript(card->record().text); });
    // The card goes with its record; it is deleted once the click that asked
    // for it has been handled.
    connect(card, &TovRecordCard::deleteRequested, this, [this, card] {
        const TranscriptRecord record = card->record();
        m_cards.removeOne(card);
        m_listLayout->removeWidget(card);
        card->hide();
        card->deleteLater();
        m_store.deleteTranscript(record);
    });
    return card;
}

void TovHistoryView::loadMoreIfNeeded()
{
    if (m_cards.size() >= m_filtered.size() || !m_list->isVisible())
        return;
    const QScrollBar* scrollBar = verticalScrollBar();
    const int remaining = scrollBar->maximum() - scrollBar->value();
    if (remaining > viewport()->height())
        return;
    showCards(qMin(m_filtered.size(), m_cards.size() + batchSize));
}

void TovHistoryView::confirmClear()
{
    if (m_confirmation)
        return;
    auto* box = new QMessageBox(this);
    box->setObjectName(QStringLiteral("confirmClearHistory"));
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    box->setTextFormat(Qt::PlainText);
    box->setWindowTitle(tr("Delete all dictation history?"));
    box->setText(tr("Delete all dictation history?"));
    box->setInformativeText(tr("This removes all saved dictations from Tovaly. This can’t be undone."));
    QPushButton* remove = box->addButton(tr("Delete all history"), QMessageBox::DestructiveRole);
    remove->setObjectName(QStringLiteral("confirmDeleteAll"));
    QPushButton* cancel = box->addButton(tr("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelDeleteAll"));
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    connect(box, &QMessageBox::buttonClicked, this, [this, remove](QAbstractButton* button) {
        if (button == remove)
            m_store.clearHistory();
    });
    m_confirmation = box;
    box->open();
}
