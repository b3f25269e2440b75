// Renders the main pages as a person sees them. With TOVALY_SCREENSHOT_DIR set,
// the pictures are written there as PNG files to be looked at.
#include "ViewFixture.h"
#include "shell/TovalyApp.h"
#include "views/ContentView.h"
#include "views/TovConfirmationDialog.h"
#include "views/TovHistoryView.h"
#include "views/TovPalette.h"

#include <QDir>
#include <QIcon>
#include <QImage>
#include <QPainter>

namespace {

// Each test builds a store from what the fixture was given, opens a ContentView on it and passes
// it to shoot, which checks two pixels and, when asked, saves the picture.
class ScreenshotTest : public ViewFixture {
protected:
    // Grabs the window's content at its default size and checks that the
    // sidebar and the page area were painted in their colours.
    void shoot(ContentView& view, const QString& name)
    {
        // The 1120 by 760 size is what the size ASSERT and both pixel probes below rely on;
        // another size would move (4, 740) and the canvas probe to other parts of the window.
        showAt(view, QSize(1120, 760));
        // Laid out to the end, as before a window is drawn.
        ManualClock::settle();
        // Converting to RGB32 makes pixel() return fully opaque values, so they compare equal to
        // the palette colours' rgb(), which also carry full alpha.
        const QImage image = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(image.size(), QSize(1120, 760));
        // (4, 740) lies near the bottom-left corner inside the sidebar, and sidebarWidth + 10 lies
        // just past it in the page area, both near the bottom edge; the screen's name is streamed
        // so a failure says which page broke.
        EXPECT_EQ(image.pixel(4, 740), TovPalette::sidebar().rgb()) << name.toStdString();
        EXPECT_EQ(image.pixel(ContentView::sidebarWidth + 10, 750), TovPalette::canvas().rgb()) << name.toStdString();
        // Pictures are written only when the variable is set and not empty; otherwise the test
        // checks pixels only. mkpath creates the folder and any missing parents first.
        const QString folder = qEnvironmentVariable("TOVALY_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            EXPECT_TRUE(image.save(QDir(folder).filePath(name + QStringLiteral(".png"))));
        }
    }
};

TEST_F(ScreenshotTest, HomeIdle)
{
    writeHistory({ record(QStringLiteral("Remember to send Maya the slides before Thursday's review, and ask "
                                         "whether the budget numbers need another pass.")),
        record(QStringLiteral("Older thought")) });
    makeStore();
    ContentView view(store());
    shoot(view, QStringLiteral("home-idle"));
}

TEST_F(ScreenshotTest, HomeWithALongNewestRecord)
{
    QStringList words;
    // 400 words, where every twelfth (i = 0, 12, …, 396) is "tomorrow," and the rest are numbered,
    // such as "thought1": 34 of them are "tomorrow,".
    for (int i = 0; i < 400; ++i)
        words.append(i % 12 == 0 ? QStringLiteral("tomorrow,") : QStringLiteral("thought%1").arg(i));
    writeHistory({ record(QStringLiteral("Start of a long dictation: ") + words.join(QLatin1Char(' '))),
        record(QStringLiteral("Older thought")) });
    makeStore();
    ContentView view(store());
    shoot(view, QStringLiteral("home-long-newest"));
}

TEST_F(ScreenshotTest, HomeWithADamagedLibrary)
{
    // The library file holds text that is not JSON; the home page must still paint its sidebar and
    // canvas.
    writeLibrary("not json");
    makeStore();
    ContentView view(store());
    shoot(view, QStringLiteral("home-damaged-library"));
}

TEST_F(ScreenshotTest, HomeWithAHotKeyThatCouldNotBeRegistered)
{
    // Set before makeStore, so the store is created with this status already in place.
    desktop.hotkey.grabStatus = 10;
    makeStore();
    ContentView view(store());
    shoot(view, QStringLiteral("home-hotkey-failed"));
}

TEST_F(ScreenshotTest, DeleteAllHistoryQuestion)
{
    writeHistory(numberedRecords(3));
    makeStore();
    ContentView view(store());
    // The history page is shot once by itself before the question is opened over it.
    view.setPage(TovPage::history);
    shoot(view, QStringLiteral("history-before-question"));
    // qobject_cast gives null if the current page is not a TovHistoryView, and the ASSERT ends the
    // test before that pointer is used.
    auto* history = qobject_cast<TovHistoryView*>(view.currentPageView());
    ASSERT_NE(history, nullptr);
    // The question is read only after settling, as confirmation() is checked right after.
    history->confirmClear();
    ManualClock::settle();
    TovConfirmationDialog* question = history->confirmation();
    ASSERT_NE(question, nullptr);
    const QImage image = question->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // (3, 3) is a point just inside the dialog's corner, expected to show the canvas colour.
    EXPECT_EQ(image.pixel(3, 3), TovPalette::canvas().rgb());
    const QString folder = qEnvironmentVariable("TOVALY_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        EXPECT_TRUE(image.save(QDir(folder).filePath(QStringLiteral("history-delete-all-question.png"))));
    // The question is dismissed with reject before the view goes out of scope.
    question->reject();
}

// The tray's icons at the panel's size, on a light and on a dark panel.
TEST_F(ScreenshotTest, TrayIconsOnLightAndDarkPanels)
{
    // Four 44-pixel tiles in one row: the left 88 pixels are a light panel, the right 88 a dark
    // one, and each panel gets both icons at 22 pixels.
    QImage image(4 * 44, 44, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, 88, 44, QColor(246, 245, 244));
    painter.fillRect(88, 0, 88, 44, QColor(36, 36, 36));
    // icons[0] is the idle icon and icons[1] the recording one; each is drawn at x = panel * 88 +
    // i * 44 + 11, so the recording icon on the dark panel starts at 143, centred in its tile (11
    // + 22 + 11 = 44).
    const QIcon icons[] = { TovalyApp::idleTrayIcon(), TovalyApp::recordingTrayIcon() };
    for (int panel = 0; panel < 2; ++panel) {
        for (int i = 0; i < 2; ++i)
            painter.drawPixmap(panel * 88 + i * 44 + 11, 11, icons[i].pixmap(22, 22));
    }
    // The painter must be ended before the image is read or saved.
    painter.end();
    // Each tile stands apart from both panels.
    for (const int x : { 11 + 3, 44 + 11 + 3, 88 + 11 + 3, 88 + 44 + 11 + 3 }) {
        // For x = 14 the panel is sampled at x = 8, left of the icon that starts at 11, and the
        // icon 3 pixels into itself on the middle row; their lightness must differ by more than 60
        // on the 0 to 255 scale.
        const int panel = QColor(image.pixel(x - 6, 22)).lightness();
        EXPECT_GT(std::abs(QColor(image.pixel(x, 22)).lightness() - panel), 60) << x;
    }
    const QString folder = qEnvironmentVariable("TOVALY_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        EXPECT_TRUE(image.scaled(image.size() * 3).save(QDir(folder).filePath(QStringLiteral("tray-icons.png"))));
}

TEST_F(ScreenshotTest, HomeRecording)
{
    makeStore();
    ContentView view(store());
    // Recording must have started before capture and the live text are fed in.
    clickRecord();
    ASSERT_TRUE(store().isRecording());
    capture();
    showLiveText(QStringLiteral("so the plan for tomorrow is to finish the draft"));
    // The status line is set on the store directly, after the live text.
    store().setStatusMessage(QStringLiteral("Listening · release Ctrl+Alt+Space to paste"));
    shoot(view, QStringLiteral("home-recording"));
}

TEST_F(ScreenshotTest, HistoryEmpty)
{
    makeStore();
    ContentView view(store());
    view.setPage(TovPage::history);
    shoot(view, QStringLiteral("history-empty"));
}

TEST_F(ScreenshotTest, HistoryLong)
{
    writeHistory(numberedRecords(1200, 24));
    makeStore();
    ContentView view(store());
    view.setPage(TovPage::history);
    // The error is set after the page is chosen, so the shot shows the message over the
    // 1200-record page.
    store().setErrorMessage(QStringLiteral("Could not save the library: the disk is full."));
    shoot(view, QStringLiteral("history-1200"));
}

TEST_F(ScreenshotTest, HistoryScrolledToTheEnd)
{
    // Dictations of many lengths, some in two paragraphs.
    QList<TranscriptRecord> records;
    // Word counts are 3 + (i * 37) % 70, from 3 to 72: for example i = 1 gives 40 words and i = 2
    // gives 10. Every ninth word is "tomorrow", and for i divisible by 5 (24 of the 120 records)
    // the middle word gets a newline, splitting the text into two paragraphs.
    for (int i = 0; i < 120; ++i) {
        QStringList words;
        for (int w = 0; w < 3 + (i * 37) % 70; ++w)
            words.append(w % 9 == 8 ? QStringLiteral("tomorrow") : QStringLiteral("note"));
        if (i % 5 == 0)
            words[words.size() / 2].append(QLatin1Char('\n'));
        records.append(record(QStringLiteral("Dictation %1: ").arg(i) + words.join(QLatin1Char(' ')), i * 1.5));
    }
    writeHistory(records);
    makeStore();
    ContentView view(store());
    // The page is shown scrolled to its end before shoot grabs it.
    showScrolledToEnd(view, TovPage::history);
    shoot(view, QStringLiteral("history-end"));
}

} // namespace
