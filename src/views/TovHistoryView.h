#pragma once

#include "core/Models.h"

#include <QList>
#include <QMessageBox>
#include <QPointer>
#include "views/TovPageFrame.h"

class AppStore;
class QLabel;

class QPushButton;
class QToolButton;
class QAction;
class QVBoxLayout;
class TovCard;
class TovEmptyState;
class TovRecordCard;
class TovSearchField;

// The History page: every saved dictation, newest first, narrowed by a search;
// each can be copied or deleted, the whole history deleted after a question,
// and exported to a text file. The page owns only its search text and its
// question; the list and every change to it belong to the store. The cards
// are made as the list scrolls towards them, so a long history shows at once.
class TovHistoryView : public TovPageFrame {
    Q_OBJECT
public:
    explicit TovHistoryView(AppStore& store, QWidget* parent = nullptr);

    // The records of the history that match the search, in history order.
    const QList<TranscriptRecord>& filtered() const { return m_filtered; }
    // Whether `record` matches `search` (only its text is searched).
    static bool matches(const TranscriptRecord& record, const QString& search);

    TovSearchField* searchField() const { return m_search; }
    QPushButton* exportButton() const { return m_export; }
    QToolButton* optionsButton() const { return m_options; }
    QAction* deleteAllAction() const { return m_deleteAll; }
    TovEmptyState* emptyState() const { return m_emptyState; }
    QWidget* emptyCard() const;
    QLabel* countLabel() const { return m_count; }
    // The cards made so far, for the first records of filtered().
    const QList<TovRecordCard*>& cards() const { return m_cards; }
    // The delete-all question while it is asked, else null.
    QMessageBox* confirmation() const { return m_confirmation; }
    bool isConfirmingClear() const { return m_confirmation != nullptr; }
    // Asks whether to delete the whole history ("Delete all history…").
    void confirmClear();

    // How many cards are made at a time as the list scrolls.
    static constexpr int batchSize = 30;

private:
    void showHistory();
    void showCards(qsizetype count);
    void loadMoreIfNeeded();
    TovRecordCard* makeCard(const TranscriptRecord& record);

    AppStore& m_store;
    TovSearchField* m_search = nullptr;
    QPushButton* m_export = nullptr;
    QToolButton* m_options = nullptr;
    QAction* m_deleteAll = nullptr;
    TovCard* m_emptyCard = nullptr;
    TovEmptyState* m_emptyState = nullptr;
    QLabel* m_count = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    QList<TranscriptRecord> m_filtered;
    QList<TovRecordCard*> m_cards;
    QPointer<QMessageBox> m_confirmation;
};
