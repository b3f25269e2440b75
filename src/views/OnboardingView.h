#pragma once

#include "core/SetupStep.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>

class AppStore;
class ClockTimer;
class PermissionActionBar;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class TovGround;
class TovLabel;
class TovMessageBanner;
class TovPlainButton;
class TovSymbolView;

// The five-step first-launch walkthrough: welcome, microphone, speech
// recognition, pasting (Accessibility) and a practice page. It is the content
// of the main window's setup sheet and always shows the store's setupStep, so
// the store can open it at any step; moving on is never blocked by a missing
// permission. Under the page sit the permission controls of the three
// permission steps, then "Set up later", "Back" and "Continue" (on the last
// step "Start using Tovaly"); the two that end the walkthrough call the
// store's finishSetup().
//
// While it is on screen it reads the permission states once at once and then
// every second, on the store's clock, so a permission granted elsewhere
// shows within a second. The practice text is its own, never saved, and
// empty each time the walkthrough is shown anew.
class OnboardingView : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingView(AppStore& store, QWidget* parent = nullptr);
    ~OnboardingView() override;

    // The store's step by its number; writing a number that names no step
    // shows the welcome step.
    int step() const;
    void setStep(int step);
    // The pill labels, one per step in order.
    static const QStringList& steps();
    static int stepCount() { return int(steps().size()); }
    static int lastStep() { return stepCount() - 1; }

    QString practice() const { return m_practice; }

    // The walkthrough's size on a screen whose visible area is `visibleArea`
    // (none when there is no screen): at most 860 × 760, else 60 narrower and
    // 80 lower than the area, and never below minimumGuideSize.
    static QSize guideSize(std::optional<QSize> visibleArea);
    // The same for the screen the walkthrough is on.
    QSize guideSize() const;

    static constexpr QSize largestGuideSize { 860, 760 };
    static constexpr QSize minimumGuideSize { 560, 480 };
    static constexpr QSize screenlessArea { 1440, 900 };
    static constexpr int padding = 30;
    static constexpr int pollMilliseconds = 1000;

    // Parts, for the tests.
    QLabel* counterLabel() const { return m_counter; }
    QList<TovGround*> pills() const { return m_pills; }
    QScrollArea* pageArea() const { return m_pageArea; }
    QWidget* page() const { return m_page; }
    PermissionActionBar* permissionControls() const { return m_permissionControls; }
    TovPlainButton* setUpLaterButton() const { return m_setUpLater; }
    QPushButton* backButton() const { return m_back; }
    QPushButton* mainButton() const { return m_main; }
    // The practice page's text field and badges; null on the other pages.
    QPlainTextEdit* practiceField() const { return m_practiceField; }
    struct Badge {
        TovSymbolView* symbol = nullptr;
        TovLabel* text = nullptr;
    };
    QList<Badge> badges() const { return m_badges; }
    bool isPolling() const;
    // The failure that the main window's banner reports, shown over the page.
    TovMessageBanner* failureBanner() const { return m_failure; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildFrame();
    void showStep();
    void showBadges();
    void showFailure();
    QWidget* makePage(SetupStep step);
    QWidget* makeWelcomePage();
    QWidget* makePracticePage();
    Badge makeBadge(const QString& text, QWidget* parent);

    AppStore& m_store;
    QString m_practice;
    std::optional<SetupStep> m_shownStep;
    // The shown permission page's state; none on the other pages.
    std::optional<bool> m_shownAllowed;
    std::unique_ptr<ClockTimer> m_poll;

    QLabel* m_counter = nullptr;
    QList<TovGround*> m_pills;
    QList<TovLabel*> m_pillLabels;
    TovMessageBanner* m_failure = nullptr;
    QScrollArea* m_pageArea = nullptr;
    QVBoxLayout* m_pageLayout = nullptr;
    QWidget* m_page = nullptr;
    PermissionActionBar* m_permissionControls = nullptr;
    TovPlainButton* m_setUpLater = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_main = nullptr;
    QPlainTextEdit* m_practiceField = nullptr;
    QList<Badge> m_badges;
};
