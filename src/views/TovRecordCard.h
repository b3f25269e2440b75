#pragma once

#include "core/Models.h"
#include "views/TovCard.h"

class QAbstractButton;
class QLabel;
class TovTextBlock;

// One saved dictation on the History page: its date, word count and length,
// copy and delete buttons, and its whole text, which the user can select.
// The page shows a record on a card with setRecord(), and shows another on
// the same card as its list scrolls.
class TovRecordCard : public TovCard {
    Q_OBJECT
public:
    explicit TovRecordCard(QWidget* parent = nullptr);

    const TranscriptRecord& record() const { return m_record; }
    void setRecord(const TranscriptRecord& record);

    QLabel* dateLabel() const { return m_date; }
    QLabel* wordsLabel() const { return m_words; }
    QLabel* durationLabel() const { return m_duration; }
    TovTextBlock* textBlock() const { return m_text; }
    QAbstractButton* copyButton() const { return m_copy; }
    QAbstractButton* deleteButton() const { return m_delete; }

    // About the height of the card of `record` at `width`, without making it.
    static int estimatedHeight(const TranscriptRecord& record, int width);

    static constexpr int spacing = 15;
    static constexpr int metaSpacing = 8;
    static constexpr qreal metaFontSize = 11;
    static constexpr qreal textFontSize = 14;
    static constexpr qreal textLineSpacing = 5;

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
