/*
 * Tests TovSettingsView over a ViewFixture store with fake desktop, recognition, microphone and
 * speech permission services. The tests cover several areas: which buttons stay usable while a
 * dictation is prepared, recorded or transcribed; how the language picker lists entries, writes
 * them and follows the store; which languages lack recognition; how the popup is drawn;
 * identifiers that match no entry; the switches; the pasting and permission rows; and the button
 * for a recording kept for recovery. makeView makes the store only when the test has not already
 * made one, so a test can set up the store or connect to it before the view is built and shown.
 */
#include "views/TovSettingsView.h"

#include "Screenshot.h"
#include "ViewFixture.h"
#include "views/ContentView.h"
#include "views/TovLabel.h"
#include "views/TovPalette.h"
#include "views/TovSwitch.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace {

class TovSettingsViewTest : public ViewFixture {
protected:
    std::unique_ptr<TovSettingsView> makeView()
    {
        // Keeps a store the test made earlier, for example one that countRefreshes connected to.
        if (!hasStore())
            makeStore();
        auto view = std::make_unique<TovSettingsView>(store());
        showAt(*view, QSize(904, 760));
        return view;
    }

    // True once makeStore here has run. Tests that call ViewFixture::makeStore directly do not set
    // it.
    bool hasStore() const { return m_made; }
    void makeStore()
    {
        ViewFixture::makeStore();
        m_made = true;
    }

    // Writes a saved library whose settings carry the identifier given. A store made afterwards
    // starts from that library.
    void writeLanguage(const QString& identifier) const
    {
        AppSnapshot snapshot;
        snapshot.settings.languageIdentifier = identifier;
        writeLibrary(QJsonDocument(snapshot.toJson()).toJson());
    }

    // The user moves the picker's selection one entry down, as the arrow key does.
    static void pickNext(QComboBox* picker)
    {
        // A real Down key goes through the picker's user path. Calls to setCurrentIndex write
        // nothing, as the identifier test shows.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(picker, &press);
        ManualClock::settle();
    }

    int refreshes() { return m_refreshes; }
    void countRefreshes()
    {
        // Counts every speechPermissionTextChanged signal. Because the count starts before the
        // view exists, it also catches the refresh that showing the view causes.
        QObject::connect(&store(), &AppStore::speechPermissionTextChanged, [this] { ++m_refreshes; });
    }

private:
    bool m_made = false;
    int m_refreshes = 0;
};

// The expected enabled state of the three buttons that depend on the store being idle.
struct Enabled {
    bool setupGuide, preview, microphone;
};

void expectIdleButtons(TovSettingsView& view, Enabled expected, const char* when)
{
    EXPECT_EQ(view.setupGuideButton()->isEnabled(), expected.setupGuide) << when;
    EXPECT_EQ(view.previewButton()->isEnabled(), expected.preview) << when;
    EXPECT_EQ(view.microphoneButton()->isEnabled(), expected.microphone) << when;
    // These stay usable during a dictation.
    EXPECT_TRUE(view.refreshButton()->isEnabled()) << when;
    EXPECT_TRUE(view.languagePicker()->isEnabled()) << when;
    EXPECT_TRUE(view.smartPunctuationSwitch()->isEnabled()) << when;
    EXPECT_TRUE(view.removeFillersSwitch()->isEnabled()) << when;
    EXPECT_TRUE(view.autoPasteSwitch()->isEnabled()) << when;
}

} // namespace

TEST_F(TovSettingsViewTest, DisablesWhatTheStoreWouldIgnoreWhileADictationIsPreparedRecordedOrTranscribed)
{
    desktop.accessibility.trusted = false;
    auto view = makeView();
    expectIdleButtons(*view, { true, true, true }, "idle");

    // Preparing: the start has not run yet.
    store().toggleRecording();
    ASSERT_TRUE(store().isBusy());
    expectIdleButtons(*view, { false, false, false }, "preparing");

    runUntilIdle();
    ASSERT_TRUE(store().isRecording());
    expectIdleButtons(*view, { false, false, false }, "recording");

    // A setting changed meanwhile is stored at once.
    view->autoPasteSwitch()->click();
    EXPECT_TRUE(store().settings().autoPaste);

    // Transcribing: the pieces wait until the test answers them.
    capture();
    // Held pieces keep the transcription open, so the store stays busy after recording stops.
    holdPieces = true;
    store().toggleRecording();
    ManualClock::settle();
    ASSERT_TRUE(store().isBusy());
    ASSERT_FALSE(store().isRecording());
    expectIdleButtons(*view, { false, false, false }, "transcribing");

    holdPieces = false;
    pieceText = QStringLiteral("hello there");
    // Only file requests get the final words. Once they have them, the transcription can finish
    // and the store goes idle.
    for (const auto& task : recognition.tasks()) {
        if (task->isFileRequest())
            task->pushFinal(words(pieceText));
    }
    ASSERT_TRUE(runUntilIdle());
    ASSERT_FALSE(store().isBusy());
    expectIdleButtons(*view, { true, true, true }, "finished");
}

TEST_F(TovSettingsViewTest, ThePickerStoresTheChosenIdentifierExactlyAsListed)
{
    auto view = makeView();
    QComboBox* picker = view->languagePicker();
    EXPECT_EQ(picker->width(), 205);
    ASSERT_EQ(picker->count(), 7);
    // The stored identifier for each picker row, in order. Row 0, "en-AU", is what a fresh store
    // selects.
    const char* expected[] = { "en-AU", "en-US", "en-GB", "fr-FR", "de-DE", "es-ES", "ja-JP" };
    const char* names[] = { "English (Australia)", "English (United States)", "English (United Kingdom)", "Français",
        "Deutsch", "Español", "日本語" };
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(picker->itemText(i), QString::fromUtf8(names[i]));

    // The default is selected; each step down stores the next identifier.
    EXPECT_EQ(picker->currentIndex(), 0);
    // The loop starts at 1 because index 0 is already selected. Each key press stores expected[i].
    for (int i = 1; i < 7; ++i) {
        pickNext(picker);
        EXPECT_EQ(store().settings().languageIdentifier, QString::fromLatin1(expected[i]));
        EXPECT_EQ(picker->currentIndex(), i);
    }
    // Nothing else of the settings changed on the way.
    EXPECT_EQ(store().settings().autoPaste, AppSettings().autoPaste);
    EXPECT_EQ(store().settings().removeFillers, AppSettings().removeFillers);
    EXPECT_EQ(store().settings().smartPunctuation, AppSettings().smartPunctuation);

    // A change made elsewhere moves the picker without writing anything back.
    int writes = 0;
    // Writes are counted from here on. setSettings makes one write, so a count of 1 shows the
    // picker moving did not write back.
    QObject::connect(&store(), &AppStore::settingsChanged, [&] { ++writes; });
    AppSettings settings = store().settings();
    settings.languageIdentifier = QStringLiteral("en-GB");
    store().setSettings(settings);
    EXPECT_EQ(picker->currentIndex(), 2);
    EXPECT_EQ(writes, 1);
}

TEST_F(TovSettingsViewTest, ALanguageWithoutAModelCanBeChosenAndTheNextDictationSaysSo)
{
    // Only "fr-FR" and "ja-JP" lack recognition here.
    recognition.setUnsupportedLocales({ QStringLiteral("fr-FR"), QStringLiteral("ja-JP") });
    auto view = makeView();
    EXPECT_EQ(view->languageDetail()->text(), "Choose the language you’ll speak.");
    // The picker marks the languages without recognition here, and only them.
    const QStringList shown { "English (Australia)", "English (United States)", "English (United Kingdom)",
        "Français (not installed)", "Deutsch", "Español", "日本語 (not installed)" };
    for (int i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(view->languagePicker()->itemText(i), shown.at(i));
        // Only the entries marked "(not installed)" carry a tooltip.
        EXPECT_EQ(view->languagePicker()->itemData(i, Qt::ToolTipRole).isValid(), shown.at(i).endsWith("(not installed)"));
    }
    // Three steps down from "en-AU" reach index 3, "fr-FR".
    for (int i = 0; i < 3; ++i)
        pickNext(view->languagePicker());
    ASSERT_EQ(store().settings().languageIdentifier, "fr-FR");
    // The row says so while the language is chosen.
    EXPECT_EQ(view->languageDetail()->text(),
        "Speech recognition for Français is not installed on this computer. Choose an English entry to dictate.");

    // The dictation fails with the language error. The last locale requested shows the store asked
    // recognition for "fr-FR".
    clickRecord();
    EXPECT_FALSE(store().isRecording());
    ASSERT_TRUE(store().errorMessage().has_value());
    EXPECT_TRUE(store().errorMessage()->contains(
        "Speech recognition for this language is not installed on this computer. Choose another language in Settings."))
        << store().errorMessage()->toStdString();
    EXPECT_EQ(recognition.requestedLocales().last(), "fr-FR");
    // The choice stays; the user picks another language.
    EXPECT_EQ(view->languagePicker()->currentIndex(), 3);
    AppSettings settings = store().settings();
    settings.languageIdentifier = QStringLiteral("en-GB");
    // Moving to a supported language restores the plain detail text and clears the old error.
    store().setSettings(settings);
    EXPECT_EQ(view->languageDetail()->text(), "Choose the language you’ll speak.");
    // The dictation's error was about the language left behind.
    EXPECT_EQ(store().errorMessage(), std::nullopt);
}

// The picker's list marks its current entry in the accent, as the rest of
// the window marks what is chosen.
TEST_F(TovSettingsViewTest, ThePickersListMarksItsEntryInTheAccent)
{
    auto view = makeView();
    QComboBox* picker = view->languagePicker();
    // Processing events lets the popup open and lay out before it is read.
    picker->showPopup();
    QApplication::processEvents();
    QAbstractItemView* list = picker->view();
    ASSERT_TRUE(list->isVisible());
    const QModelIndex current = list->model()->index(picker->currentIndex(), 0);
    list->setCurrentIndex(current);
    QApplication::processEvents();
    const QRect row = list->visualRect(current);
    ASSERT_FALSE(row.isEmpty());
    const QImage image = list->viewport()->grab().toImage();
    // The sample is a pixel 3 in from the row's left edge, at the row's vertical centre.
    const QColor shown = image.pixelColor(row.left() + 3, row.center().y());
    picker->hidePopup();
    EXPECT_EQ(shown.rgb(), TovPalette::accent().rgb()) << shown.name().toStdString();
}

// Every entry of the picker reads: 日本語 is drawn in a font that has its
// characters, not as the boxes of characters no font has.
TEST_F(TovSettingsViewTest, EveryLanguageEntryIsDrawnInLetters)
{
    auto view = makeView();
    const QFont font = view->languagePicker()->font();
    // Draws text in the picker's font, black on a 120×40 white image, so two texts can be compared
    // by their pixels.
    auto drawn = [&](const QString& text) {
        QImage image(120, 40, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(image.rect(), Qt::AlignCenter, text);
        return image;
    };
    for (int i = 0; i < view->languagePicker()->count(); ++i) {
        const QString name = view->languagePicker()->itemText(i);
        // As many characters that no font has, in the private use area.
        QString unknown;
        // One private-use character (from U+E000) for each character of the name. If the name's
        // glyphs were missing, both images would match.
        for (qsizetype c = 0; c < name.size(); ++c)
            unknown.append(QChar(0xE000 + int(c)));
        EXPECT_NE(drawn(name), drawn(unknown)) << name.toStdString();
    }
}

TEST_F(TovSettingsViewTest, AnIdentifierThatIsNoEntryIsLeftAloneAndSelectsNothing)
{
    // Three identifiers that match no entry: one that is not listed, one with an underscore, and
    // an empty string.
    for (const QString& identifier : { QStringLiteral("pt-BR"), QStringLiteral("en_GB"), QStringLiteral("") }) {
        SCOPED_TRACE(identifier.toStdString());
        writeLanguage(identifier);
        // A store and a view for each identifier, both destroyed at the end of the round, so every
        // round reads its own written library.
        ViewFixture::makeStore();
        auto view = std::make_unique<TovSettingsView>(store());
        showAt(*view, QSize(904, 760));
        QComboBox* picker = view->languagePicker();
        // -1: no row is selected for an identifier the list lacks.
        EXPECT_EQ(picker->currentIndex(), -1);

        // Redraws and programmatic changes of the picker write nothing.
        store().refreshPermissions();
        picker->setCurrentIndex(-1);
        picker->setCurrentIndex(3);
        picker->setCurrentIndex(-1);
        // The switch writes the whole settings, and the unknown identifier survives that write
        // unchanged.
        view->autoPasteSwitch()->click();
        EXPECT_EQ(store().settings().languageIdentifier, identifier);
        EXPECT_TRUE(store().settings().autoPaste);

        // The user's choice replaces it.
        pickNext(picker);
        EXPECT_EQ(store().settings().languageIdentifier, QStringLiteral("en-AU"));
        // The view goes before the store it was built on.
        view.reset();
        destroyStore();
    }
}

TEST_F(TovSettingsViewTest, SwitchesWriteTheirOwnFieldAndFollowTheStore)
{
    auto view = makeView();
    struct Row {
        TovSwitch* control;
        // A pointer to member, so one loop can read and flip each switch's own field.
        bool AppSettings::*field;
        const char* title;
    } rows[] = {
        { view->smartPunctuationSwitch(), &AppSettings::smartPunctuation, "Smart punctuation" },
        { view->removeFillersSwitch(), &AppSettings::removeFillers, "Remove filler words" },
        { view->autoPasteSwitch(), &AppSettings::autoPaste, "Paste button recordings" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        EXPECT_EQ(row.control->accessibleName(), QString::fromLatin1(row.title));
        const AppSettings before = store().settings();
        EXPECT_EQ(row.control->isChecked(), before.*row.field);
        row.control->click();
        AppSettings expected = before;
        // Only this row's field flips; every other setting must compare equal to before.
        expected.*row.field = !(before.*row.field);
        EXPECT_EQ(store().settings(), expected);

        // And back from the store.
        store().setSettings(before);
        EXPECT_EQ(row.control->isChecked(), before.*row.field);
    }
}

// Pasting is no permission on this desktop: the row says whether it works
// here and why not, and offers no button, as none would do anything.
TEST_F(TovSettingsViewTest, ThePastingRowSaysWhatHoldsHereAndOffersNoButton)
{
    auto view = makeView();
    // The fixture starts with automatic paste available.
    ASSERT_TRUE(store().accessibilityGranted());
    EXPECT_TRUE(isShown(view->accessibilityEnabledLabel()));
    EXPECT_FALSE(isShown(view->pasteUnavailableLabel()));
    EXPECT_EQ(view->accessibilityDetail()->text(), "Enabled. Automatic insertion is available.");
    EXPECT_EQ(view->autoPasteDetail()->text(), "Also paste recordings started by clicking. Hold-to-talk always pastes.");

    // An X server without XTEST: the next refresh says so.
    desktop.accessibility.trusted = false;
    desktop.accessibility.unavailableReason
        = QStringLiteral("this X server has no XTEST extension, which automatic paste needs");
    // The refresh reads the fake desktop again and picks up the reason it gives.
    click(view->refreshButton());
    EXPECT_FALSE(isShown(view->accessibilityEnabledLabel()));
    EXPECT_TRUE(isShown(view->pasteUnavailableLabel()));
    QApplication::processEvents();
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    saveScreenshot(*view, QStringLiteral("settings-pasting-without-xtest"));
    EXPECT_EQ(view->accessibilityDetail()->text(),
        "Not available: this X server has no XTEST extension, which automatic paste needs. Dictations are copied; "
        "paste them with Ctrl+V.");
    EXPECT_EQ(view->autoPasteDetail()->text(),
        "Also paste recordings started by clicking, where automatic paste is available. Here every recording is "
        "copied.");
    // Nothing shown may offer to grant a permission or mention Accessibility.
    for (QAbstractButton* button : view->findChildren<QAbstractButton*>()) {
        EXPECT_FALSE(isShown(button) && button->text().contains("Grant")) << button->text().toStdString();
    }
    for (QLabel* label : view->findChildren<QLabel*>()) {
        EXPECT_FALSE(isShown(label) && label->text().contains("Accessibility")) << label->text().toStdString();
    }
}

TEST_F(TovSettingsViewTest, PermissionRowsShowTheStoresStatesAndOpenTheWalkthrough)
{
    // The store comes first so the refresh counter is connected before makeView shows the view.
    makeStore();
    countRefreshes();
    auto view = makeView();
    // Shown: the states are read afresh.
    EXPECT_EQ(refreshes(), 1);

    EXPECT_EQ(view->microphoneDetail()->text(), "Allowed. Voice recording is available.");
    // Offered also while allowed; opens the walkthrough at the microphone step.
    click(view->microphoneButton());
    EXPECT_TRUE(store().isSetupPresented());
    EXPECT_EQ(store().setupStep(), SetupStep::microphone);

    // Setup is finished first, so the guide button opens the walkthrough again at its welcome
    // step.
    store().finishSetup();
    click(view->setupGuideButton());
    EXPECT_TRUE(store().isSetupPresented());
    EXPECT_EQ(store().setupStep(), SetupStep::welcome);

    // The microphone stays denied for the whole loop; its detail text is checked after the loop.
    microphone.setStatus(AuthorizationStatus::denied);
    const std::pair<AuthorizationStatus, const char*> speechTexts[] = {
        { AuthorizationStatus::notDetermined, "Requested when you first dictate" },
        { AuthorizationStatus::denied, "Denied — enable in Settings" },
        { AuthorizationStatus::restricted, "Restricted by this computer" },
        { AuthorizationStatus::authorized, "Allowed" },
    };
    // Each speech status is set and then read through the refresh button. The detail must show its
    // text.
    for (const auto& [status, text] : speechTexts) {
        speech.setStatus(status);
        click(view->refreshButton());
        EXPECT_EQ(view->speechDetail()->text(), QString::fromUtf8(text));
    }
    EXPECT_EQ(view->microphoneDetail()->text(), "Access is needed before a recording can start.");
}

TEST_F(TovSettingsViewTest, ShowSavedRecordingIsThereOnlyWhileARecordingIsKept)
{
    auto view = makeView();
    EXPECT_FALSE(isShown(view->showRecordingButton()));

    // A final pass that fails keeps the audio for recovery.
    pieceError = QStringLiteral("The recogniser stopped.");
    dictateWithButton(QStringLiteral("kept words"));
    ASSERT_TRUE(store().recoveryAudioPath().has_value());
    ASSERT_TRUE(isShown(view->showRecordingButton()));
    click(view->showRecordingButton());
    // The button reveals exactly the kept file.
    EXPECT_EQ(desktop.fileRevealer.revealedPaths, QStringList { *store().recoveryAudioPath() });
    view->ensureWidgetVisible(view->showRecordingButton());
    QApplication::processEvents();
    saveScreenshot(*view, QStringLiteral("settings-kept-recording"));

    // The next dictation clears it.
    pieceError.reset();
    dictateWithButton(QStringLiteral("fine words"));
    EXPECT_FALSE(store().recoveryAudioPath().has_value());
    EXPECT_FALSE(isShown(view->showRecordingButton()));
}

TEST_F(TovSettingsViewTest, Screenshot)
{
    desktop.accessibility.trusted = false;
    // As on this computer: recognition for English only.
    recognition.setUnsupportedLocales({ QStringLiteral("fr-FR"), QStringLiteral("de-DE"), QStringLiteral("es-ES"),
        QStringLiteral("ja-JP") });
    makeStore();
    ContentView window(store());
    window.setPage(TovPage::settings);
    showAt(window, QSize(1120, 760));
    // The page shown through ContentView must be a TovSettingsView; a failed cast gives null,
    // which the ASSERT catches.
    auto* view = qobject_cast<TovSettingsView*>(window.currentPageView());
    ASSERT_NE(view, nullptr);
    saveScreenshot(window, QStringLiteral("settings-top"));
    // The list of languages, and one without a model here chosen.
    view->languagePicker()->showPopup();
    QApplication::processEvents();
    saveScreenshot(*view->languagePicker()->view()->window(), QStringLiteral("settings-language-list"));
    view->languagePicker()->hidePopup();
    AppSettings settings = store().settings();
    settings.languageIdentifier = QStringLiteral("fr-FR");
    store().setSettings(settings);
    QApplication::processEvents();
    saveScreenshot(window, QStringLiteral("settings-francais"));
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    QApplication::processEvents();
    saveScreenshot(window, QStringLiteral("settings-bottom"));
}
