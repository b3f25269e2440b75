#pragma once

#include "views/TovPageFrame.h"

#include <functional>

class AppStore;
class QAbstractButton;
class QLabel;
class TovActivityIndicator;
class TovCard;
class TovGround;
class TovPlainButton;
class TovTextBlock;
class TovWaveform;

// The Home page: the dictation card with its microphone button, live level
// and transcript, the running totals of the history, and the newest saved
// dictation. It keeps nothing of its own: every redraw reads the store, and
// every control calls a store operation.
class TovHomeView : public TovPageFrame {
    Q_OBJECT
public:
    // `showHistory` selects the History page ("View history").
    TovHomeView(AppStore& store, std::function<void()> showHistory, QWidget* parent = nullptr);

    // The card's state: recording wins over busy, busy over idle.
    enum class CardState { idle, busy, recording };
    CardState cardState() const;

    // The parts the page shows, for tests and accessibility.
    QLabel* headline() const { return m_headline; }
    QLabel* subtitle() const { return m_subtitle; }
    QLabel* pill() const { return m_pill; }
    QAbstractButton* microphoneButton() const { return m_microphone; }
    QAbstractButton* cancelButton() const;
    TovWaveform* waveform() const { return m_waveform; }
    QWidget* transcriptBlock() const;
    TovTextBlock* transcriptText() const { return m_transcriptText; }
    QAbstractButton* copyTranscriptButton() const;
    QLabel* wordsValue() const { return m_wordsValue; }
    QLabel* thoughtsValue() const { return m_thoughtsValue; }
    QLabel* timeValue() const { return m_timeValue; }
    QWidget* latestThoughts() const { return m_latest; }
    QWidget* latestRecordCard() const;
    QWidget* latestEmptyCard() const;
    QLabel* latestDate() const { return m_latestDate; }
    QLabel* latestWords() const { return m_latestWords; }
    TovTextBlock* latestText() const { return m_latestText; }
    QAbstractButton* copyLatestButton() const;

    // The symbol the microphone button shows.
    QString microphoneSymbol() const;

private:
    QWidget* makeDictationCard();
    QWidget* makeStatistic(QLabel*& value, const QString& label, const QString& icon);
    QWidget* makeLatestThoughts();
    QWidget* makeFooter();
    void showDictation();
    void showTotals();

    AppStore& m_store;
    std::function<void()> m_showHistory;

    QLabel* m_headline = nullptr;
    QLabel* m_subtitle = nullptr;
    QLabel* m_pill = nullptr;
    QAbstractButton* m_microphone = nullptr;
    // The microphone button had the focus when it was disabled.
    bool m_microphoneFocusWaits = false;
    QWidget* m_recordingStatus = nullptr;
    QWidget* m_busyStatus = nullptr;
    QWidget* m_idleStatus = nullptr;
    TovWaveform* m_waveform = nullptr;
    TovPlainButton* m_cancel = nullptr;
    TovGround* m_transcript = nullptr;
    TovTextBlock* m_transcriptText = nullptr;
    QWidget* m_transcriptActions = nullptr;
    TovPlainButton* m_copyTranscript = nullptr;
    QLabel* m_wordsValue = nullptr;
    QLabel* m_thoughtsValue = nullptr;
    QLabel* m_timeValue = nullptr;
    QWidget* m_latest = nullptr;
    TovCard* m_latestRecord = nullptr;
    TovCard* m_latestEmpty = nullptr;
    QLabel* m_latestDate = nullptr;
    QLabel* m_latestWords = nullptr;
    TovTextBlock* m_latestText = nullptr;
    TovPlainButton* m_copyLatest = nullptr;
};
