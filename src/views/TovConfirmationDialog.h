#pragma once

#include <QDialog>

class QPushButton;
class TovLabel;

// A question before something that cannot be undone, window-modal over the
// page that asks it: the whole question as its heading (wrapped, never cut),
// a line on what will happen, then "Cancel" (Return and Escape) and the
// destructive action, drawn in red so that it cannot be taken for any other
// button. Return presses the button that has the focus, Cancel at first. The action reports confirmed() and closes the dialog; Cancel and
// Escape only close it. The dialog is drawn in the window's light palette.
class TovConfirmationDialog : public QDialog {
    Q_OBJECT
public:
    TovConfirmationDialog(const QString& question, const QString& message, const QString& actionTitle,
        QWidget* parent = nullptr);

    QString text() const;
    QString informativeText() const;
    TovLabel* questionLabel() const { return m_question; }
    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* cancelButton() const { return m_cancel; }

    static constexpr int dialogWidth = 420;
    static constexpr int padding = 24;

signals:
    void confirmed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    TovLabel* m_question;
    TovLabel* m_message;
    QPushButton* m_cancel;
    QPushButton* m_confirm;
};
