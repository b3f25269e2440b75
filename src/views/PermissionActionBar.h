#pragma once

#include "core/SetupStep.h"

#include <QString>
#include <QWidget>
#include <array>
#include <optional>

class AppStore;
class QPushButton;
class TovLabel;
class TovRowOrColumnLayout;
class TovSymbolView;

// The controls under a permission page of the walkthrough: whether the
// permission is granted, a button that reads the states again, and three
// actions: ask for the permission, open its page of the desktop's settings,
// and show this application in the file manager. It follows the store's
// walkthrough step and shows nothing on the welcome and practice steps. The
// three actions stand in a row when it fits, else one under another.
//
// A request that is still waiting for its answer keeps its button disabled,
// also when the user moves to another step and back, so that one press asks
// once.
class PermissionActionBar : public QWidget {
    Q_OBJECT
public:
    // What the bar offers on one of the three permission steps.
    struct Permission {
        bool allowed = false;
        QString panel;
        QString requestTitle;
        // The desktop's settings page that the open-settings button opens.
        QString settingsPage;
    };

    explicit PermissionActionBar(AppStore& store, QWidget* parent = nullptr);

    // The step's permission as the store sees it now; none on the welcome and
    // practice steps.
    static std::optional<Permission> permission(const AppStore& store, SetupStep step);

    // Whether the request of `step`'s permission is still waiting.
    bool isRequestPending(SetupStep step) const;

    TovSymbolView* statusSymbol() const { return m_statusSymbol; }
    TovLabel* statusText() const { return m_statusText; }
    QPushButton* checkAgainButton() const { return m_checkAgain; }
    QPushButton* requestButton() const { return m_request; }
    QPushButton* openSettingsButton() const { return m_openSettings; }
    QPushButton* revealButton() const { return m_reveal; }
    TovRowOrColumnLayout* actionsLayout() const { return m_actions; }
    // Says that the desktop's settings page could not be opened; shown only
    // after the open-settings button failed, until the step changes. Where
    // the desktop has no such page the button is not offered at all.
    TovLabel* noSettingsNote() const { return m_noSettingsNote; }

    static constexpr int verticalPadding = 16;
    static constexpr int spacing = 12;
    static constexpr int rowSpacing = 12;
    static constexpr int columnSpacing = 10;

private:
    void follow();
    void request();
    void requestFinished(SetupStep step);
    void openSettings();
    void revealApplication();

    AppStore& m_store;
    // By step number: a request started there has not answered yet.
    std::array<bool, 5> m_pending {};
    std::optional<SetupStep> m_shownStep;

    TovSymbolView* m_statusSymbol;
    TovLabel* m_statusText;
    QPushButton* m_checkAgain;
    TovRowOrColumnLayout* m_actions;
    QPushButton* m_request;
    QPushButton* m_openSettings;
    QPushButton* m_reveal;
    TovLabel* m_noSettingsNote;
};
