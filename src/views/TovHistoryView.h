#pragma once

#include "core/Models.h"
#include "views/TovConfirmationDialog.h"
#include "views/TovPageFrame.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>

class AppStore;
class QLabel;

class QPushButton;
class QToolButton;
class QAction;
class TovCard;
class TovEmptyState;
class TovRecordCard;
class TovSearchField;
class TovVirtualList;

// The History page: every saved dictation, newest first, narrowed by a search;
// each can be copied or deleted, the whole history deleted after a question,
// and exported to a text file. The page owns only its search text and its
// question; the list and every change to it belong to the store. Only the
// records in view have cards, so a long history shows, scrolls and searches
// at once.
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
    // The list of the records of filtered().
    TovVirtualList* recordList() const { return m_list; }
    // The cards of the records in view, in the order of filtered().
    QList<TovRecordCard*> cards() const;
    // The delete-all question while it is asked, else null.
    TovConfirmationDialog* confirmation() const { return m_confirmation; }
    bool isConfirmingClear() const { return m_confirmation != nullptr; }
    // Asks whether to delete the whole history ("Delete all history…").
    void confirmClear();

private:
    void findSharedIds();
    void showHistory();
    TovRecordCard* makeCard(QWidget* parent);

    AppStore& m_store;
    TovSearchField* m_search = nullptr;
    QPushButton* m_export = nullptr;
    QToolButton* m_options = nullptr;
    QAction* m_deleteAll = nullptr;
    TovCard* m_emptyCard = nullptr;
    TovEmptyState* m_emptyState = nullptr;
    QLabel* m_count = nullptr;
    TovVirtualList* m_list = nullptr;
    QList<TranscriptRecord> m_filtered;
    struct SearchKey {
        QString text;
        QString key;
    };
    // The search form of each record's text, by the record's id.
    QHash<QUuid, SearchKey> m_searchKeys;
    // The ids that more than one record of the history has.
    QSet<QUuid> m_sharedIds;
    QPointer<TovConfirmationDialog> m_confirmation;
};
