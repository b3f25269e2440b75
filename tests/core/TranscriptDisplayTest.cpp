/*
 * Tests TranscriptDisplay, which decides what transcript text to show: nothing, the live text
 * passed to each text() call, or the text given to the last finish(). Each case replays a sequence
 * of calls on a new display, then checks the shown text and hasFinalText against a fixed live
 * text.
 */
#include "core/TranscriptDisplay.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// A named call on the display; the names build the trace that identifies a failing case.
struct Step {
    const char* name;
    std::function<void(TranscriptDisplay&)> run;
};

const Step reset { "reset", [](TranscriptDisplay& d) { d.reset(); } };
const Step live { "showLivePreview", [](TranscriptDisplay& d) { d.showLivePreview(); } };

Step finish(const char* text)
{
    // The text is converted to a QString once, when the step is made, and the lambda captures it
    // by value.
    return { "finish", [text = QString::fromUtf8(text)](TranscriptDisplay& d) { d.finish(text); } };
}

} // namespace

TEST(TranscriptDisplayTest, ShowsNothingTheLiveTextOrTheFinalText)
{
    struct Case {
        std::vector<Step> steps;
        QString shown; // for the live text "live words"
        bool hasFinalText;
    };
    // The last call decides the state: showLivePreview after finish drops the final text, reset
    // clears either mode, and a second finish replaces the first.
    const Case cases[] = {
        { {}, "", false }, // a new display shows nothing, whatever the live text
        { { live }, "live words", false },
        { { finish("Final.") }, "Final.", true },
        { { live, finish("Final.") }, "Final.", true },
        { { live, finish("") }, "", false }, // an empty final text hides the live text
        { { live, finish(" ") }, " ", true }, // a blank one is still a final text
        { { live, finish("Final."), reset }, "", false },
        { { live, reset }, "", false },
        { { finish("Final."), live }, "live words", false },
        { { reset, live }, "live words", false },
        { { finish("First."), finish("Second.") }, "Second.", true },
    };
    for (const Case& c : cases) {
        TranscriptDisplay display;
        std::string trace = "new";
        for (const Step& step : c.steps) {
            step.run(display);
            trace += std::string(" ") + step.name;
        }
        SCOPED_TRACE(trace);
        EXPECT_EQ(display.text(QStringLiteral("live words")), c.shown);
        EXPECT_EQ(display.hasFinalText(), c.hasFinalText);
    }
}

TEST(TranscriptDisplayTest, LivePreviewFollowsTheLiveTextOnEachCall)
{
    TranscriptDisplay display;
    display.showLivePreview();
    // Live mode keeps no text of its own: text() returns whatever it is given on that call,
    // including an empty QString.
    EXPECT_EQ(display.text(QStringLiteral("one")), QStringLiteral("one"));
    EXPECT_EQ(display.text(QStringLiteral("one two")), QStringLiteral("one two"));
    EXPECT_EQ(display.text(QString()), QString());
}
