/*
 * Checks three pieces of first-launch logic: the numbering of setup steps, which step recording
 * access still needs, and the persisted flag that ends the walkthrough. The flag test uses an INI
 * settings file in a temporary folder, so real settings are never touched. It reopens that file
 * through fresh QSettings objects to prove the value reached disk.
 */
#include "core/FirstLaunchSetup.h"

#include "core/RecordingAccess.h"
#include "core/SetupStep.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(SetupStepTest, RawValuesNumberTheStepsFromZeroToFour)
{
    // Raw values 0 to 4 map to the steps in order; values outside that range on either side give
    // no step rather than being clamped.
    EXPECT_EQ(setupStepFromRawValue(0), SetupStep::welcome);
    EXPECT_EQ(setupStepFromRawValue(1), SetupStep::microphone);
    EXPECT_EQ(setupStepFromRawValue(2), SetupStep::speech);
    EXPECT_EQ(setupStepFromRawValue(3), SetupStep::accessibility);
    EXPECT_EQ(setupStepFromRawValue(4), SetupStep::practice);
    EXPECT_EQ(setupStepFromRawValue(-1), std::nullopt);
    EXPECT_EQ(setupStepFromRawValue(5), std::nullopt);
    // Round trip: rawValue inverts setupStepFromRawValue over the whole valid range.
    for (int raw = 0; raw <= 4; ++raw)
        EXPECT_EQ(rawValue(*setupStepFromRawValue(raw)), raw);
}

TEST(RecordingAccessTest, TheMicrophoneComesFirstThenSpeechRecognition)
{
    // Whenever the first flag is false the microphone step is required, whatever the second says.
    // Speech is required only once the first is true, and no step is required once both are.
    EXPECT_EQ(RecordingAccess::requiredSetup(false, false), SetupStep::microphone);
    EXPECT_EQ(RecordingAccess::requiredSetup(false, true), SetupStep::microphone);
    EXPECT_EQ(RecordingAccess::requiredSetup(true, false), SetupStep::speech);
    EXPECT_EQ(RecordingAccess::requiredSetup(true, true), std::nullopt);
}

TEST(FirstLaunchSetupTest, TheWalkthroughIsPresentedUntilItIsCompletedAndTheFlagPersists)
{
    QTemporaryDir temporary;
    const QString file = temporary.path() + QStringLiteral("/settings.conf");
    // Pinning the key ties the test to the stored format: shouldPresent reads this key, so
    // renaming it would make completed setups appear unfinished.
    EXPECT_EQ(FirstLaunchSetup::completionKey(), "Tovaly.didCompleteSetup");
    {
        QSettings defaults(file, QSettings::IniFormat);
        EXPECT_TRUE(FirstLaunchSetup::shouldPresent(defaults));
        defaults.setValue(FirstLaunchSetup::completionKey(), false);
        // An explicit false still presents the walkthrough, so the key merely existing does not
        // count as completed.
        EXPECT_TRUE(FirstLaunchSetup::shouldPresent(defaults));
        FirstLaunchSetup::complete(defaults);
        EXPECT_FALSE(FirstLaunchSetup::shouldPresent(defaults));
        // Written out at once, not only when the settings object goes away.
        QSettings reader(file, QSettings::IniFormat);
        EXPECT_FALSE(FirstLaunchSetup::shouldPresent(reader));
    }
    QSettings later(file, QSettings::IniFormat);
    EXPECT_FALSE(FirstLaunchSetup::shouldPresent(later));
    // complete writes exactly one key, so nothing else is added to the settings file.
    EXPECT_EQ(later.allKeys(), QStringList { "Tovaly.didCompleteSetup" });
}
