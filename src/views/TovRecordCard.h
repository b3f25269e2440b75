#pragma once

#include "core/Models.h"

#include "views/TovCard.h"

class QAbstractButton;
class QLabel;
class TovTextBlock;

// One saved dictation on the History page: its date, word count and length,
// copy and delete buttons, and its whole text, which the user can select.
class TovRecordCard : public TovCard {
    Q_OBJECT
public:
    explicit TovRecordCard(const TranscriptRecord& record, QWidget* parent = nullptr);

    const TranscriptRecord& record() const { return m_record; }

    QLabel* dateLabel() const { return m_date; }
    QLabel* wordsLabel() const { return m_words; }
    QLabel* durationLabel() const { return m_duration; }
    TovTextBlock* textBlock() const { return m_text; }
    QAbstractButton* copyButton() const { return m_copy; }
    QAbstractButton* deleteButton() const { return m_delete; }

signals:
    void copyRequested();
    void deleteRequested();

private:
    TranscriptRecord m_record;
    QLabel* m_date;
    QLabel* m_words;
    QLabel* m_duration;
    TovTextBlock* m_text;
    QAbstractButton* m_copy;
    QAbstractButton* m_delete;
};
