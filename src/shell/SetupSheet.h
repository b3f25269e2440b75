#pragma once

#include <QDialog>

class AppStore;

// The first-launch walkthrough shown as a sheet over the main window: a
// window-modal dialog holding the walkthrough, centred over the window it
// belongs to, open while the store's isSetupPresented is true and closed when
// it turns false. The walkthrough's own buttons end it through the store; the
// sheet cannot be dismissed in any other way (no close button, Escape does
// nothing).
class SetupSheet : public QDialog {
    Q_OBJECT
public:
    SetupSheet(AppStore& store, QWidget* parent);

    QWidget* content() const { return m_content; }
    // Shows `content` (the walkthrough) in the sheet, which takes ownership.
    void setContent(QWidget* content);

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void followStore();
    void centreOverParent();

    AppStore& m_store;
    QWidget* m_content = nullptr;
};
