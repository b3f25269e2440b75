/*
 * Tests for the home page: the dictation card's texts and controls through idle, busy, recording
 * and finished states, the totals tiles, the latest-thought card, and the wording when the library
 * could not be read. makeView builds the store and then the view, passing a callback that counts
 * requests to open the history. The tests drive the store through the fixture's recording, capture
 * and transcription helpers, then compare the page against a CardLook with expectCard.
 */
#include "ViewFixture.h"
#include "views/TovHomeView.h"
#include "views/TovTextBlock.h"
#include "views/TovWaveform.h"

#include <QAbstractButton>
#include <QLabel>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace {

class TovHomeViewTest : public ViewFixture {
protected:
    std::unique_ptr<TovHomeView> makeView()
    {
        makeStore();
        // The callback only counts calls, so tests can check that the view-history buttons ask the
        // owner to open the history page.
        auto view = std::make_unique<TovHomeView>(store(), [this] { ++historyRequests; });
        showAt(*view, QSize(900, 2000));
        return view;
    }

    int historyRequests = 0;
};

// The texts and controls of the dictation card in one state.
struct CardLook {
    // The expected texts and states of the dictation card at one moment: headline, subtitle, pill
    // text and microphone symbol; whether the microphone button is enabled and its accessible
    // name; and whether the cancel button and the waveform are shown.
    const char* headline;
    const char* subtitle;
    const char* pill;
    const char* symbol;
    bool microphoneEnabled;
    const char* microphoneLabel;
    bool cancelShown;
    bool waveformShown;
};

void expectCard(const TovHomeView& view, const CardLook& look)
{
    EXPECT_EQ(view.headline()->text(), QString::fromUtf8(look.headline));
    EXPECT_EQ(view.subtitle()->text(), QString::fromUtf8(look.subtitle));
    EXPECT_EQ(view.pill()->text(), QString::fromUtf8(look.pill));
    EXPECT_EQ(view.microphoneSymbol(), QString::fromUtf8(look.symbol));
    EXPECT_EQ(view.microphoneButton()->isEnabled(), look.microphoneEnabled);
    EXPECT_EQ(view.microphoneButton()->accessibleName(), QString::fromUtf8(look.microphoneLabel));
    EXPECT_EQ(ViewFixture::isShown(view.cancelButton()), look.cancelShown);
    EXPECT_EQ(ViewFixture::isShown(view.waveform()), look.waveformShown);
}

// Idle and busy look the same except that the microphone button is disabled while busy.
const CardLook idleLook { "Let your words flow.", "Hold a shortcut. Speak. Release to paste.", "DICTATION", "mic.fill",
    true, "Start dictation", false, false };
const CardLook busyLook { "Let your words flow.", "Hold a shortcut. Speak. Release to paste.", "DICTATION", "mic.fill",
    false, "Start dictation", false, false };

TEST_F(TovHomeViewTest, EmptyHistoryShowsZeroTotalsAndTheEmptyCard)
{
    auto view = makeView();
    expectCard(*view, idleLook);
    EXPECT_EQ(view->wordsValue()->text(), QStringLiteral("0"));
    EXPECT_EQ(view->thoughtsValue()->text(), QStringLiteral("0"));
    EXPECT_EQ(view->timeValue()->text(), QStringLiteral("0s"));
    // With no records the latest-thoughts section shows its empty card, and no transcript block is
    // shown.
    EXPECT_TRUE(isShown(view->latestThoughts()));
    EXPECT_TRUE(isShown(view->latestEmptyCard()));
    EXPECT_FALSE(isShown(view->latestRecordCard()));
    EXPECT_FALSE(isShown(view->transcriptBlock()));
    auto* viewHistory = view->findChild<QAbstractButton*>(QStringLiteral("latestViewHistory"));
    ASSERT_TRUE(isShown(viewHistory));
    click(viewHistory);
    EXPECT_EQ(historyRequests, 1);
}

TEST_F(TovHomeViewTest, ButtonDictationGoesBusyThenRecordingThenBusyThenDone)
{
    auto view = makeView();
    // Set before recording so the fixture's transcription has text to return.
    pieceText = QStringLiteral("hello world");

    // The start is prepared: the button is disabled.
    store().toggleRecording();
    ASSERT_TRUE(store().isBusy());
    expectCard(*view, busyLook);
    // The dictation card stays shown while the start is being prepared.
    EXPECT_TRUE(isShown(view->findChild<QWidget*>(QStringLiteral("dictationCard"))));

    runUntilIdle();
    ASSERT_TRUE(store().isRecording());
    expectCard(*view,
        { "Go on. We’re listening.", "Speak clearly, then finish when you’re ready.", "● LIVE", "stop.fill", true,
            "Finish dictation", true, true });
    // While recording, the waveform is shown at a fixed 188 by 35.
    EXPECT_EQ(view->waveform()->size(), QSize(188, 35));
    // No transcript until the first words are recognised.
    EXPECT_FALSE(isShown(view->transcriptBlock()));
    capture();
    // The copy button for the transcript stays hidden while the text is still live.
    showLiveText(QStringLiteral("hello"));
    ASSERT_TRUE(isShown(view->transcriptBlock()));
    EXPECT_EQ(view->transcriptText()->text(), QStringLiteral("hello"));
    EXPECT_FALSE(isShown(view->copyTranscriptButton()));

    // Finishing: busy again while the whole recording is transcribed.
    holdPieces = true;
    click(view->microphoneButton());
    ASSERT_TRUE(store().isBusy());
    expectCard(*view, busyLook);
    EXPECT_TRUE(isShown(view->transcriptBlock()));

    // The pieces of the recording are transcribed one after the other.
    holdPieces = false;
    // Once the held pieces are transcribed, the page returns to idle and shows the finished
    // transcript with its copy button. The latest-thoughts section is hidden while a completed
    // transcript is shown.
    transcribeHeldPieces();
    ASSERT_FALSE(store().isBusy());
    ASSERT_TRUE(store().hasCompletedTranscript());
    expectCard(*view, idleLook);
    EXPECT_EQ(view->transcriptText()->text(), store().displayedTranscript());
    EXPECT_TRUE(isShown(view->copyTranscriptButton()));
    EXPECT_TRUE(view->copyTranscriptButton()->isEnabled());
    EXPECT_FALSE(isShown(view->latestThoughts()));

    click(view->copyTranscriptButton());
    EXPECT_EQ(desktop.clipboard.text, store().displayedTranscript());
    EXPECT_EQ(store().statusMessage(), QStringLiteral("Copied to clipboard."));
    click(view->findChild<QAbstractButton*>(QStringLiteral("transcriptViewHistory")));
    EXPECT_EQ(historyRequests, 1);
}

TEST_F(TovHomeViewTest, HotKeyRecordingAsksToKeepHolding)
{
    auto view = makeView();
    ASSERT_TRUE(pressHotkey());
    // A recording started from the hotkey has a subtitle of its own, and the microphone button
    // stays enabled with the stop symbol.
    EXPECT_EQ(view->subtitle()->text(), QStringLiteral("Keep holding the shortcut. Release to transcribe and paste."));
    EXPECT_EQ(view->microphoneSymbol(), QStringLiteral("stop.fill"));
    EXPECT_TRUE(view->microphoneButton()->isEnabled());
}

TEST_F(TovHomeViewTest, CancelClearsTheTranscriptAndReports)
{
    auto view = makeView();
    clickRecord();
    capture();
    showLiveText(QStringLiteral("never mind"));
    ASSERT_TRUE(isShown(view->transcriptBlock()));
    // Cancel while recording ends the recording, drops the live transcript, reports the cancel in
    // the status line, and brings the latest thoughts back.
    click(view->cancelButton());
    EXPECT_FALSE(store().isRecording());
    EXPECT_FALSE(isShown(view->transcriptBlock()));
    EXPECT_FALSE(isShown(view->cancelButton()));
    EXPECT_TRUE(isShown(view->latestThoughts()));
    EXPECT_EQ(store().statusMessage(), QStringLiteral("Dictation cancelled."));
    expectCard(*view, idleLook);
}

TEST_F(TovHomeViewTest, WaveformFollowsTheLevel)
{
    auto view = makeView();
    clickRecord();
    capture();
    // The waveform's level is the store's audio level, and it is above zero once audio has been
    // captured.
    EXPECT_DOUBLE_EQ(view->waveform()->level(), store().audioLevel());
    EXPECT_GT(view->waveform()->level(), 0.0);
}

TEST_F(TovHomeViewTest, TotalsGroupWordsButNotTheRecordCount)
{
    writeHistory(numberedRecords(1200, 11));
    auto view = makeView();
    // The word total is grouped (1200 records × 11 words = 13,200), but the record count stays
    // "1200".
    EXPECT_EQ(view->wordsValue()->text(), QStringLiteral("13,200"));
    EXPECT_EQ(view->thoughtsValue()->text(), QStringLiteral("1200"));
    // 1200 × 30.5 s = 36600 s.
    EXPECT_EQ(view->timeValue()->text(), QStringLiteral("610m"));
}

TEST_F(TovHomeViewTest, NonsenseDurationsInTheLibraryShowAsZero)
{
    // 1e308 + 1e308 overflows a double to infinity.
    QList<TranscriptRecord> records { record(QStringLiteral("one"), 1e308), record(QStringLiteral("two"), 1e308) };
    writeHistory(records);
    auto view = makeView();
    // The total is infinite: shown as nothing dictated rather than garbage.
    EXPECT_EQ(view->timeValue()->text(), QStringLiteral("0s"));
}

TEST_F(TovHomeViewTest, LatestThoughtShowsTheNewestRecordUpToFourLines)
{
    const QString text = QStringLiteral("line one\nline two\nline three\nline four\nline five\nline six");
    writeHistory({ record(text), record(QStringLiteral("older")) });
    auto view = makeView();
    ASSERT_TRUE(isShown(view->latestRecordCard()));
    EXPECT_FALSE(isShown(view->latestEmptyCard()));
    EXPECT_EQ(view->latestText()->text(), text);
    // Six lines of two words each: 12 words.
    EXPECT_EQ(view->latestWords()->text(), QStringLiteral("12 words"));
    EXPECT_FALSE(view->latestDate()->text().isEmpty());

    // Four lines tall: less than the whole text, more than three lines.
    TovTextBlock whole(view->latestText()->font(), 5);
    whole.setText(text);
    const int width = view->latestText()->width();
    TovTextBlock three(view->latestText()->font(), 5);
    three.setText(QStringLiteral("a\nb\nc"));
    EXPECT_LT(view->latestText()->heightForWidth(width), whole.heightForWidth(width));
    EXPECT_GT(view->latestText()->heightForWidth(width), three.heightForWidth(width));

    click(view->copyLatestButton());
    EXPECT_EQ(desktop.clipboard.text, text);
}

// What the card shows: the first four lines from the top, the fourth ending
// in an ellipsis, every shown line whole.
TEST_F(TovHomeViewTest, ALongLatestThoughtShowsItsFirstFourLinesElided)
{
    QStringList words;
    for (int i = 0; i < 400; ++i)
        words.append(QStringLiteral("word%1").arg(i));
    // Two cases are checked: six short lines, cut after the fourth, and one 400-word paragraph
    // that only wraps, whose first words must open the shown text.
    const QString lines = QStringLiteral("line one\nline two\nline three\nline four\nline five\nline six");
    const QString paragraph = words.join(QLatin1Char(' '));
    const struct {
        QString text;
        QString shownStart;
    } cases[] = { { lines, QStringLiteral("line one\nline two\nline three\nline four") },
        { paragraph, QStringLiteral("word0 word1 word2") } };
    for (const auto& c : cases) {
        writeHistory({ record(c.text) });
        auto view = makeView();
        TovTextBlock* block = view->latestText();
        ManualClock::settle();
        const QString shown = block->toPlainText();
        EXPECT_TRUE(shown.startsWith(c.shownStart)) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
        EXPECT_LT(shown.size(), c.text.size());
        // The block is not scrolled: the shown part starts at the top.
        EXPECT_EQ(block->verticalScrollBar()->value(), 0);
        int shownLines = 0;
        // Counts the laid-out lines, including wrapped ones, in every paragraph of the shown
        // document.
        for (QTextBlock b = block->document()->begin(); b.isValid(); b = b.next())
            shownLines += b.layout()->lineCount();
        EXPECT_EQ(shownLines, 4);
        // No line is cut: the shown text fits the block's height.
        EXPECT_LE(block->document()->size().height(), block->viewport()->height() + 0.5);
        // Only the display is cut: text() and the copied text stay the whole record.
        EXPECT_EQ(block->text(), c.text);
        click(view->copyLatestButton());
        EXPECT_EQ(desktop.clipboard.text, c.text);
    }
}

// The page's texts, each label's once.
QStringList labelTexts(const QWidget& page)
{
    QStringList texts;
    // findChildren searches all descendants, so labels in nested cards are included.
    for (const QLabel* label : page.findChildren<QLabel*>())
        texts.append(label->text());
    return texts;
}

// With a library that could not be read nothing is saved this run: the page
// does not say otherwise.
TEST_F(TovHomeViewTest, ADamagedLibraryIsNeverCalledSaved)
{
    const struct {
        bool damaged;
        const char* tile;
        const char* footer;
    } cases[] = { { false, "THOUGHTS SAVED", "Saved on this computer · Speech recognition runs on this computer" },
        { true, "THOUGHTS, NOT SAVED",
            "Not saved: the library file could not be read · Speech recognition runs on this computer" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damaged);
        // "not json" makes the library unreadable, so the store turns saving off for this run.
        if (c.damaged)
            writeLibrary("not json");
        else
            writeHistory({ record(QStringLiteral("kept")) });
        auto view = makeView();
        ASSERT_EQ(store().isSavingEnabled(), !c.damaged);
        const QStringList texts = labelTexts(*view);
        EXPECT_TRUE(texts.contains(QString::fromUtf8(c.tile)));
        EXPECT_TRUE(texts.contains(QString::fromUtf8(c.footer)));
        if (c.damaged) {
            // Apart from "NOT SAVED", no label in the damaged case may contain "SAVED", and the
            // saved footer must not appear.
            for (const QString& text : texts)
                EXPECT_FALSE(text.contains(QStringLiteral("SAVED")) && !text.contains(QStringLiteral("NOT SAVED")))
                    << text.toStdString();
            EXPECT_FALSE(texts.contains(QStringLiteral("Saved on this computer · Speech recognition runs on this computer")));
        }
    }
}

TEST_F(TovHomeViewTest, OneWordRecordStillSaysWords)
{
    writeHistory({ record(QStringLiteral("Hello")) });
    auto view = makeView();
    EXPECT_EQ(view->latestWords()->text(), QStringLiteral("1 words"));
}

TEST_F(TovHomeViewTest, RecordTextIsShownVerbatim)
{
    writeHistory({ record(QStringLiteral("<b>not bold</b> &amp;")) });
    auto view = makeView();
    // Tags and entities are shown as typed, not rendered.
    EXPECT_EQ(view->latestText()->toPlainText(), QStringLiteral("<b>not bold</b> &amp;"));
}

} // namespace
