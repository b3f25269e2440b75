#include "views/PermissionPanelIllustration.h"

#include "Screenshot.h"
#include "views/TovPalette.h"

#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

namespace {

struct Panel {
    const char* title;
    const char* symbol;
};

const Panel kPanels[] = {
    { "Microphone", "mic.fill" },
    { "Speech Recognition", "waveform" },
    { "Accessibility", "accessibility" },
};

QImage render(PermissionPanelIllustration& picture, int width)
{
    picture.resize(width, picture.heightForWidth(width));
    return picture.grab().toImage();
}

bool isNear(const QColor& actual, const QColor& expected, int tolerance = 8)
{
    return std::abs(actual.red() - expected.red()) <= tolerance
        && std::abs(actual.green() - expected.green()) <= tolerance
        && std::abs(actual.blue() - expected.blue()) <= tolerance;
}

QColor over(const QColor& color, qreal opacity, const QColor& ground)
{
    auto mix = [&](int a, int b) { return qRound(a * opacity + b * (1 - opacity)); };
    return QColor(mix(color.red(), ground.red()), mix(color.green(), ground.green()), mix(color.blue(), ground.blue()));
}

} // namespace

TEST(PermissionPanelIllustrationTest, OnlyTheHeadingDiffersBetweenThePanelsAndItIsReadAsOneElement)
{
    for (const Panel& panel : kPanels) {
        PermissionPanelIllustration picture(panel.title, panel.symbol, "Sound");
        EXPECT_EQ(picture.title(), panel.title);
        EXPECT_EQ(picture.symbol(), panel.symbol);
        EXPECT_EQ(picture.accessibleName(),
            QStringLiteral("Settings · illustrated guide, Sound, %1, Tovaly, ON, Turn on the switch "
                           "beside Tovaly., Example screen — labels and appearance can vary by desktop and version.")
                .arg(panel.title));
        // Nothing inside it is an element of its own.
        EXPECT_TRUE(picture.children().isEmpty());
        // The same frame for every panel at one width.
        const auto g = picture.geometry(700);
        const auto reference = PermissionPanelIllustration("Microphone", "mic.fill", "Sound").geometry(700);
        EXPECT_EQ(g.appRow, reference.appRow);
        EXPECT_EQ(g.sidebar, reference.sidebar);
        EXPECT_EQ(g.height, reference.height);
    }
}

TEST(PermissionPanelIllustrationTest, SpansTheWidthWithTheCaptionAndSwitchAtTheTrailingEnds)
{
    for (int width : { 520, 800, 1200 }) {
        PermissionPanelIllustration picture("Speech Recognition", "waveform", "Sound");
        const auto g = picture.geometry(width);
        EXPECT_DOUBLE_EQ(g.titleBar.left(), 18);
        EXPECT_DOUBLE_EQ(g.titleBar.right(), width - 18);
        EXPECT_DOUBLE_EQ(g.caption.right(), width - 18);
        EXPECT_DOUBLE_EQ(g.appRow.right(), width - 18);
        EXPECT_DOUBLE_EQ(g.toggle.right(), g.appRow.right() - 12);
        EXPECT_DOUBLE_EQ(g.sidebar.width(), 118);
        EXPECT_DOUBLE_EQ(g.pane.left(), 18 + 118 + 18);
        EXPECT_DOUBLE_EQ(g.appIcon.width(), 24);
        EXPECT_DOUBLE_EQ(g.appIcon.height(), 24);
        EXPECT_LT(g.appName.right(), g.toggle.left());
        // Top to bottom: title bar, body, footnote, each 12 apart, padded 18.
        EXPECT_DOUBLE_EQ(g.sidebar.top(), g.titleBar.bottom() + 12);
        EXPECT_DOUBLE_EQ(g.appRow.top(), std::max(g.headingText.bottom(), g.headingSymbol.bottom()) + 12);
        EXPECT_DOUBLE_EQ(g.footnote.top(), std::max(g.sidebar.bottom(), g.pane.bottom()) + 12);
        EXPECT_EQ(g.height, int(std::ceil(g.footnote.bottom() + 18)));
    }
}

TEST(PermissionPanelIllustrationTest, GrowsTallerInsteadOfCuttingTextsWhenNarrow)
{
    PermissionPanelIllustration picture("Accessibility", "accessibility", "Accessibility");
    const int minimum = picture.minimumSizeHint().width();
    const auto wide = picture.geometry(900);
    const auto narrow = picture.geometry(minimum);
    EXPECT_GT(narrow.height, wide.height);
    // The instruction and the footnote wrap onto more lines.
    EXPECT_GT(narrow.footnote.height(), wide.footnote.height());
    EXPECT_GT(narrow.instruction.height(), wide.instruction.height());
    // At its smallest width the row still holds the icon, the name and the switch.
    EXPECT_LE(narrow.appName.left() + 1, narrow.appName.right());
    EXPECT_LE(narrow.appName.right(), narrow.toggle.left());
    EXPECT_GE(narrow.toggle.left(), narrow.appIcon.right());
}

TEST(PermissionPanelIllustrationTest, DrawsTheSwitchOnBlueAndTheWindowDotsOnTheSidebarGround)
{
    PermissionPanelIllustration picture("Microphone", "mic.fill", "Sound");
    const QImage image = render(picture, 640);
    const auto g = picture.geometry(640);
    // The corner outside the rounded ground is not painted; inside it is the sidebar colour.
    EXPECT_TRUE(isNear(image.pixelColor(QPoint(40, g.height - 4)), TovPalette::sidebar(), 2));
    // The switch is on: blue at its left end, white text in the middle ("ON").
    const QPoint switchEnd(int(g.toggle.left()) + 4, int(g.toggle.center().y()));
    EXPECT_TRUE(isNear(image.pixelColor(switchEnd), TovPalette::systemBlue()));
    // The three dots: red, orange, green at 0.7 on the sidebar ground.
    const QColor dots[3] = { TovPalette::systemRed(), TovPalette::systemOrange(), TovPalette::systemGreen() };
    for (int i = 0; i < 3; ++i) {
        const QPoint centre = g.dots[i].center().toPoint();
        EXPECT_TRUE(isNear(image.pixelColor(centre), over(dots[i], 0.7, TovPalette::sidebar()))) << i;
    }
    // Tovaly's row lies on white.
    EXPECT_TRUE(isNear(image.pixelColor(QPoint(int(g.appRow.center().x()), int(g.appRow.top()) + 3)), Qt::white, 1));
    saveScreenshot(picture, QStringLiteral("illustration-microphone"));
}
