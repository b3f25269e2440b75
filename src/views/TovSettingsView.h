#pragma once

#include "views/TovPageFrame.h"

#include <QList>
#include <QPair>
#include <QString>
#include <optional>

class AppStore;
class QComboBox;
class QPushButton;
class TovLabel;
class TovSwitch;

// The Settings page: the four dictation settings (recognition language, smart
// punctuation, filler removal, pasting of button dictations), the state of
// the three permissions with an action for each, the walkthrough and the
// indicator preview, where the user's data lives and the kept recording. It
// keeps nothing of its own: it shows the store's values, writes every change
// straight into the store's settings, and reads the permission states afresh
// each time it is shown. The buttons the store would ignore while a
// dictation is prepared, recorded or transcribed are disabled meanwhile.
class TovSettingsView : public TovPageFrame {
    Q_OBJECT
public:
    explicit TovSettingsView(AppStore& store, QWidget* parent = nullptr);

    // The language picker's entries: the shown name and the identifier stored.
    static const QList<QPair<QString, QString>>& languages();

    QPushButton* setupGuideButton() const { return m_setupGuide; }
    QPushButton* previewButton() const { return m_preview; }
    QComboBox* languagePicker() const { return m_language; }
    TovSwitch* smartPunctuationSwitch() const { return m_smartPunctuation; }
    TovSwitch* removeFillersSwitch() const { return m_removeFillers; }
    TovSwitch* autoPasteSwitch() const { return m_autoPaste; }
    QPushButton* microphoneButton() const { return m_microphone; }
    TovLabel* languageDetail() const { return m_languageDetail; }
    TovLabel* microphoneDetail() const { return m_microphoneDetail; }
    TovLabel* speechDetail() const { return m_speechDetail; }
    QPushButton* refreshButton() const { return m_refresh; }
    TovLabel* accessibilityDetail() const { return m_accessibilityDetail; }
    QWidget* accessibilityEnabledLabel() const { return m_accessibilityEnabled; }
    QWidget* pasteUnavailableLabel() const { return m_pasteUnavailable; }
    TovLabel* autoPasteDetail() const { return m_autoPasteDetail; }
    QPushButton* showRecordingButton() const { return m_showRecording; }

    static constexpr int pickerWidth = 205;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeDictationCard();
    QWidget* makePermissionsCard();
    QWidget* makeDataCard();
    QWidget* makeFooter();
    TovSwitch* makeSwitch(const QString& title, const QString& detail, QWidget* card);
    void chooseLanguage(int index);
    void follow();

    AppStore& m_store;
    QPushButton* m_setupGuide = nullptr;
    QPushButton* m_preview = nullptr;
    QComboBox* m_language = nullptr;
    TovSwitch* m_smartPunctuation = nullptr;
    TovSwitch* m_removeFillers = nullptr;
    TovSwitch* m_autoPaste = nullptr;
    QPushButton* m_microphone = nullptr;
    TovLabel* m_languageDetail = nullptr;
    // The language identifier the detail was written for.
    std::optional<QString> m_languageChecked;
    TovLabel* m_microphoneDetail = nullptr;
    TovLabel* m_speechDetail = nullptr;
    QPushButton* m_refresh = nullptr;
    TovLabel* m_accessibilityDetail = nullptr;
    QWidget* m_accessibilityEnabled = nullptr;
    QWidget* m_pasteUnavailable = nullptr;
    TovLabel* m_autoPasteDetail = nullptr;
    QPushButton* m_showRecording = nullptr;
};
