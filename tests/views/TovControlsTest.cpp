/*
 * Checks the switch and the bordered button style by their sizes, signals and the colour grabbed
 * just inside their left edge. centreLeft grabs a widget and reads the pixel ringRoom + 4 in at
 * mid-height, which lies in a switch's track or a button's ground, and isNear compares it with a
 * colour channel by channel within a tolerance. The switch is flipped by a click, then by a Space
 * press and release, then by setChecked, counting the clicked signals each time.
 */
#include "views/TovBorderedButtonStyle.h"
#include "views/TovFont.h"
#include "views/TovPalette.h"
#include "views/TovSwitch.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Four per channel by default; alpha is not compared.
bool isNear(const QColor& actual, const QColor& expected, int tolerance = 4)
{
    return std::abs(actual.red() - expected.red()) <= tolerance
        && std::abs(actual.green() - expected.green()) <= tolerance
        && std::abs(actual.blue() - expected.blue()) <= tolerance;
}

QColor centreLeft(QWidget& widget)
{
    const QImage image = widget.grab().toImage();
    // Inside the track, past the room for the focus ring around it.
    return image.pixelColor(QPoint(TovSwitch::ringRoom + 4, image.height() / 2));
}

} // namespace

TEST(TovSwitchTest, FlipsOnClickAndSpaceAndShowsItsStateInTheTrack)
{
    TovSwitch control(QStringLiteral("Smart punctuation"));
    control.resize(control.sizeHint());
    // A 32 by 18 track, with the room for the focus ring around it.
    EXPECT_EQ(QSize(TovSwitch::trackWidth, TovSwitch::trackHeight), QSize(32, 18));
    // The hint is the 32 by 18 track plus ringRoom on every side.
    EXPECT_EQ(control.sizeHint(), QSize(32 + 2 * TovSwitch::ringRoom, 18 + 2 * TovSwitch::ringRoom));
    EXPECT_EQ(control.accessibleName(), "Smart punctuation");
    EXPECT_TRUE(control.isCheckable());
    EXPECT_FALSE(control.isChecked());
    // Off: a grey track, the knob at the leading end.
    EXPECT_FALSE(isNear(centreLeft(control), TovPalette::accent(), 40));

    int clicks = 0;
    // clicked carries the new state, which must already match isChecked when the slot runs.
    QObject::connect(&control, &TovSwitch::clicked, [&](bool on) {
        ++clicks;
        EXPECT_EQ(on, control.isChecked());
    });
    control.click();
    EXPECT_TRUE(control.isChecked());
    EXPECT_TRUE(isNear(centreLeft(control), TovPalette::accent()));

    // Press and release are sent directly; the button toggles and clicks on the release.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier);
    QApplication::sendEvent(&control, &press);
    QApplication::sendEvent(&control, &release);
    EXPECT_FALSE(control.isChecked());
    EXPECT_EQ(clicks, 2);

    // Set by the program: no click is reported.
    control.setChecked(true);
    // setChecked changes the state without emitting clicked, so the count stays at 2.
    EXPECT_EQ(clicks, 2);
}

TEST(TovBorderedButtonStyleTest, BothLooksShareOneSizeAndDrawTheirOwnGround)
{
    QPushButton bordered(QStringLiteral("Check again"));
    QPushButton prominent(QStringLiteral("Check again"));
    // Both buttons get the same 12-pixel font so their hints can be compared.
    for (QPushButton* button : { &bordered, &prominent })
        button->setFont(TovFont::system(12));
    TovBorderedButtonStyle::apply(&bordered);
    TovBorderedButtonStyle::apply(&prominent, TovBorderedButtonStyle::Look::prominent);
    EXPECT_EQ(bordered.sizeHint(), prominent.sizeHint());
    const QFontMetrics metrics(TovFont::system(12));
    // The width is the text's advance plus 24; the height is at least minimumHeight.
    EXPECT_EQ(bordered.sizeHint().width(), metrics.horizontalAdvance(QStringLiteral("Check again")) + 24);
    EXPECT_GE(bordered.sizeHint().height(), TovBorderedButtonStyle::minimumHeight);

    for (QPushButton* button : { &bordered, &prominent })
        button->resize(button->sizeHint());
    EXPECT_TRUE(isNear(centreLeft(bordered), Qt::white));
    EXPECT_TRUE(isNear(centreLeft(prominent), TovPalette::accent()));

    // Disabled: faded, no longer the full accent.
    prominent.setEnabled(false);
    // Disabled, the prominent ground lies more than 20 from the accent in some channel.
    EXPECT_FALSE(isNear(centreLeft(prominent), TovPalette::accent(), 20));
}
