#pragma once

#include "views/TovConfirmationDialog.h"

#include <QPointer>
#include <QWidget>

class AppStore;
class QLabel;
class QPushButton;
class QTextEdit;

// The Scratchpad page: one free text, the store's scratchpad, edited in
// place and saved with the library; its word count, "Copy all", and "Clear…"
// behind a question. The editor takes the height the page leaves and scrolls
// its own text; the page itself never scrolls. Every edit writes the store at
// once; a change that comes from the store (clearing, loading) replaces the
// editor's text, while the store's echo of an edit leaves the editor and its
// cursor as they are.
class TovScratchpadView : public QWidget {
    Q_OBJECT
public:
    explicit TovScratchpadView(AppStore& store, QWidget* parent = nullptr);

    QLabel* wordCountLabel() const { return m_count; }
    QPushButton* copyButton() const { return m_copy; }
    QPushButton* clearButton() const { return m_clear; }
    QTextEdit* editor() const { return m_editor; }

    // Asks whether to clear the text ("Clear…").
    void confirmClear();
    // The question while it is asked, else null.
    TovConfirmationDialog* confirmation() const;
    bool isConfirmingClear() const;

    // "1 word", else the number and "words", the number never grouped.
    static QString wordCountText(qsizetype count);

    static constexpr int padding = 36;
    static constexpr int spacing = 25;
    static constexpr qreal lineSpacing = 6;

private:
    void showScratchpad();
    void editorEdited();
    QString editorText() const;
    void setEditorText(const QString& text);

    AppStore& m_store;
    QLabel* m_count;
    QPushButton* m_copy;
    QPushButton* m_clear;
    QTextEdit* m_editor;
    QPointer<TovConfirmationDialog> m_confirmation;
    // Set while the editor's text is replaced, and while an edit is written
    // to the store.
    bool m_settingText = false;
    bool m_writing = false;
};
