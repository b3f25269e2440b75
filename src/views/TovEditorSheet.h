#pragma once

#include <QDialog>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;
class TovLabel;

// The frame of the library's editor sheets: a window-modal dialog of a fixed
// width whose height follows its content, on the canvas ground, with a
// title, the editor's own groups, a red error line while there is a message,
// and Cancel (Escape) and the primary Save button (Return) at the bottom
// right. Return presses the button that has the focus, and Save only while
// no button has it. The sheet takes the window's light palette (ink text,
// accent tint).
// Save runs save(); a save that succeeds calls accept(), which closes the sheet.
// The sheet opens with its first field focused, and Tab walks its fields and
// then Cancel and Save, in reading order.
class TovEditorSheet : public QDialog {
    Q_OBJECT
    Q_PROPERTY(std::optional<QString> editorError READ editorError NOTIFY editorErrorChanged)
public:
    const std::optional<QString>& editorError() const { return m_editorError; }

    QLabel* titleLabel() const;
    // The error line; hidden while there is no message.
    QLabel* errorLine() const;
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* saveButton() const { return m_save; }

    // Saves the draft when it can; on success the sheet closes.
    virtual void save() = 0;

    static constexpr int padding = 30;
    static constexpr int spacing = 20;
    static constexpr int groupSpacing = 7;

signals:
    void editorErrorChanged();

protected:
    TovEditorSheet(int width, const QString& title, const QString& saveTitle, QWidget* parent);

    // Adds a group under the title: a caption over the given widgets.
    void addGroup(const QString& caption, const QList<QWidget*>& widgets);
    // Adds a row under the title and the groups added before.
    void addRow(QWidget* row);
    void setEditorError(const QString& message);
    // Enables Save (and Return) when the draft can be saved.
    void setSaveEnabled(bool enabled);
    // Gives the sheet the height of its content at its fixed width, as its
    // groups are laid out now.
    void fitHeight();
    // The field that has the focus when the sheet opens.
    void setInitialFocus(QWidget* field);
    // The order in which Tab walks the editor's own controls, top to bottom;
    // Cancel and Save follow them.
    void setReadingOrder(const QList<QWidget*>& controls);

    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QVBoxLayout* m_layout;
    TovLabel* m_title;
    TovLabel* m_error;
    QPushButton* m_cancel;
    QPushButton* m_save;
    std::optional<QString> m_editorError;
    QWidget* m_initialFocus = nullptr;
    bool m_fitting = false;
};
