/*
 * Tests how the store reads and asks for the microphone, speech and accessibility permissions, and
 * how it opens and finishes the first-launch setup guide. The fixture supplies fakes for the
 * permission services, the settings panes and the first-launch storage. Tests set a fake's status,
 * call the store, and settle the fake clock for requests that complete later. They then check the
 * store's flags, its speech text, which panes opened and how many prompts were made.
 */
#include "StoreFixture.h"
#include "core/FirstLaunchSetup.h"

class AppStorePermissionsTest : public StoreFixture {
protected:
    void SetUp() override { makeStore(); }
};

struct SpeechStatusCase {
    AuthorizationStatus status;
    // The expected speechPermissionText, which is also the name printed for the case.
    const char* text;
    bool granted;

    friend void PrintTo(const SpeechStatusCase& c, std::ostream* out) { *out << c.text; }
};

class AppStoreSpeechStatusTest : public AppStorePermissionsTest,
                                 public ::testing::WithParamInterface<SpeechStatusCase> { };

TEST_P(AppStoreSpeechStatusTest, TheRefreshDescribesTheSpeechPermission)
{
    speech.setStatus(GetParam().status);
    store().refreshPermissions();
    EXPECT_EQ(store().speechPermissionText(), QString::fromUtf8(GetParam().text));
    EXPECT_EQ(store().speechGranted(), GetParam().granted);
}

// The last case casts a raw number to the enum; the store is expected to describe it as "Unknown".
INSTANTIATE_TEST_SUITE_P(EveryStatus, AppStoreSpeechStatusTest,
    ::testing::Values(
        SpeechStatusCase { AuthorizationStatus::notDetermined, "Requested when you first dictate", false },
        SpeechStatusCase { AuthorizationStatus::denied, "Denied — enable in Settings", false },
        SpeechStatusCase { AuthorizationStatus::restricted, "Restricted by this computer", false },
        SpeechStatusCase { AuthorizationStatus::authorized, "Allowed", true },
        SpeechStatusCase { static_cast<AuthorizationStatus>(17), "Unknown", false }));

TEST_F(AppStorePermissionsTest, ARefreshAssignsAllFourEvenWhenNothingChanged)
{
    QStringList announced;
    QObject listening;
    // Each change signal appends its name, so the list records which signals fired and in what
    // order.
    for (auto [signal, name] : { std::pair { &AppStore::microphoneGrantedChanged, "microphone" },
             std::pair { &AppStore::speechGrantedChanged, "speech" },
             std::pair { &AppStore::accessibilityGrantedChanged, "accessibility" },
             std::pair { &AppStore::speechPermissionTextChanged, "text" } }) {
        QObject::connect(
            &store(), signal, &listening, [&announced, name = QString::fromUtf8(name)] { announced << name; });
    }

    store().refreshPermissions();
    EXPECT_EQ(announced, (QStringList { "microphone", "speech", "accessibility", "text" }));

    // Changing the fakes and refreshing should only read the statuses: no pane is opened and no
    // prompt is made.
    microphone.setStatus(AuthorizationStatus::restricted);
    desktop.accessibility.trusted = false;
    store().refreshPermissions();
    EXPECT_FALSE(store().microphoneGranted());
    // Speech was not touched, so it keeps the fixture's granted state.
    EXPECT_TRUE(store().speechGranted());
    EXPECT_FALSE(store().accessibilityGranted());
    EXPECT_EQ(desktop.settingsPanes.openedPanes, QList<PrivacyPane>());
    EXPECT_EQ(microphone.requestCount(), 0);
    EXPECT_EQ(desktop.accessibility.trustRequests, 0);
}

TEST_F(AppStorePermissionsTest, AFirstMicrophoneRequestAsksAndOpensNoPane)
{
    microphone.setStatus(AuthorizationStatus::notDetermined);
    // With no automatic answer, the request stays pending until release is called.
    microphone.setAutomaticAnswer(std::nullopt);
    store().refreshPermissions();

    store().requestMicrophoneAccess();
    ManualClock::settle();
    // One prompt is pending and the flag is still false.
    EXPECT_EQ(microphone.pendingRequests(), 1);
    EXPECT_FALSE(store().microphoneGranted());

    // The answer is not used; the refresh reads the status.
    microphone.release(false);
    ManualClock::settle();
    EXPECT_FALSE(store().microphoneGranted());
    EXPECT_TRUE(desktop.settingsPanes.openedPanes.isEmpty());

    // Asked again while it is missing: the settings page instead of a prompt.
    store().requestMicrophoneAccess();
    ManualClock::settle();
    EXPECT_EQ(microphone.requestCount(), 1);
    EXPECT_EQ(desktop.settingsPanes.openedPanes, QList { PrivacyPane::microphone });
}

TEST_F(AppStorePermissionsTest, ADeniedMicrophoneWithAStaleFlagOpensNothingButRefreshes)
{
    // The fixture starts with the microphone granted; the status changes without a refresh, so the
    // flag is stale.
    ASSERT_TRUE(store().microphoneGranted());
    microphone.setStatus(AuthorizationStatus::denied);

    // The request is expected to refresh, find the denial, and open no pane.
    store().requestMicrophoneAccess();
    ManualClock::settle();

    EXPECT_TRUE(desktop.settingsPanes.openedPanes.isEmpty());
    EXPECT_FALSE(store().microphoneGranted());
    EXPECT_EQ(microphone.requestCount(), 0);
}

TEST_F(AppStorePermissionsTest, ARestrictedSpeechPermissionOpensItsPane)
{
    speech.setStatus(AuthorizationStatus::restricted);
    store().refreshPermissions();

    // A restricted status opens the speech pane without prompting.
    store().requestSpeechAccess();
    ManualClock::settle();

    EXPECT_EQ(desktop.settingsPanes.openedPanes, QList { PrivacyPane::speech });
    EXPECT_EQ(speech.requestCount(), 0);
    EXPECT_EQ(store().speechPermissionText(), QStringLiteral("Restricted by this computer"));
}

TEST_F(AppStorePermissionsTest, AFirstSpeechRequestAsksAndRefreshesWithTheAnswer)
{
    speech.setStatus(AuthorizationStatus::notDetermined);
    speech.setAutomaticAnswer(std::nullopt);
    store().refreshPermissions();

    store().requestSpeechAccess();
    ManualClock::settle();
    EXPECT_EQ(speech.pendingRequests(), 1);
    // The refresh picks up the authorized answer, so the flag and the text both update.
    speech.release(AuthorizationStatus::authorized);
    ManualClock::settle();

    EXPECT_TRUE(store().speechGranted());
    EXPECT_EQ(store().speechPermissionText(), QStringLiteral("Allowed"));
    EXPECT_TRUE(desktop.settingsPanes.openedPanes.isEmpty());
}

TEST_F(AppStorePermissionsTest, AccessibilityIsAskedForAndReadAtOnce)
{
    desktop.accessibility.trusted = false;
    store().refreshPermissions();
    ASSERT_FALSE(store().accessibilityGranted());

    // Set before the request, so reading the flags right after it, with no settling, already sees
    // trust.
    desktop.accessibility.trusted = true; // granted by the time the flags are read again
    store().requestAccessibility();
    EXPECT_EQ(desktop.accessibility.trustRequests, 1);
    EXPECT_TRUE(store().accessibilityGranted());
}

TEST_F(AppStorePermissionsTest, TheSetupGuideOpensAtItsStepAndAnnouncesItselfEachTime)
{
    // Starts hidden, so each showSetupGuide is seen to set the presented flag to true itself.
    store().setSetupPresented(false);
    QList<std::pair<SetupStep, bool>> seen;
    QObject listening;
    QObject::connect(&store(), &AppStore::setupRequested, &listening, [&] {
        // Records the step and the presented flag at the moment the signal fires.
        seen.append({ store().setupStep(), store().isSetupPresented() });
    });

    store().showSetupGuide();
    store().showSetupGuide(SetupStep::microphone);
    // Speech is denied between two openings; the final flag being false shows that the last
    // opening refreshed first.
    speech.setStatus(AuthorizationStatus::denied);
    store().showSetupGuide(SetupStep::accessibility);

    EXPECT_EQ(seen,
        (QList<std::pair<SetupStep, bool>> {
            { SetupStep::welcome, true }, { SetupStep::microphone, true }, { SetupStep::accessibility, true } }));
    // Each opening refreshes the permissions first.
    EXPECT_FALSE(store().speechGranted());
}

TEST_F(AppStorePermissionsTest, FinishingTheSetupStoresTheFlagForTheNextRun)
{
    ASSERT_TRUE(store().isSetupPresented());
    store().finishSetup();
    // Finishing twice leaves the same result: hidden and stored as done.
    store().finishSetup();
    EXPECT_FALSE(store().isSetupPresented());
    EXPECT_FALSE(FirstLaunchSetup::shouldPresent(*firstLaunch));

    // A rebuilt store reads the stored flag and does not present the guide.
    destroyStore();
    makeStore();
    EXPECT_FALSE(store().isSetupPresented());

    // Closing the sheet by its binding does not store anything.
    firstLaunch->clear();
    destroyStore();
    makeStore();
    store().setSetupPresented(false);
    EXPECT_TRUE(FirstLaunchSetup::shouldPresent(*firstLaunch));
}
