/*
 * Tests the shared view widgets by finding their child labels by object name, laying them out at
 * set widths and reading the colours of grabbed pixels. labelNamed fetches a named QLabel child
 * and records a failure when none exists; layOut sizes a widget to the height it asks for at a
 * width and makes its layout place the children at once, as most widgets here are never shown.
 * blended works out the colour of one colour painted at an opacity over another, and expectNear
 * compares a grabbed colour with it channel by channel. Only the page frame tests show their
 * widget and process events so Qt lays it out itself.
 */
#include "views/AppBrandIcon.h"
#include "views/TovCard.h"
#include "views/TovEmptyState.h"
#include "views/TovLabel.h"
#include "views/TovPageFrame.h"
#include "views/TovPageHeader.h"
#include "views/TovPalette.h"
#include "views/TovPrimaryButtonStyle.h"
#include "views/TovSearchField.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Bold tags, an entity and a link: a widget that interpreted this would show "Bold & link" and
// take less room than the raw text.
const QString kMarkup = QStringLiteral("<b>Bold</b> &amp; <a href=\"x\">link</a>");

QLabel* labelNamed(const QWidget& widget, const char* name)
{
    // EXPECT rather than ASSERT, so the name is reported and null is handed back to the caller.
    auto* label = widget.findChild<QLabel*>(QString::fromLatin1(name));
    EXPECT_NE(label, nullptr) << name;
    return label;
}

// Lays `widget` out at the given width and the height it asks for there.
void layOut(QWidget& widget, int width)
{
    // Word-wrapped widgets give their height through heightForWidth; others fall back to the
    // sizeHint height. activate and setGeometry then place the children now, without waiting for
    // an event loop.
    widget.resize(width, widget.hasHeightForWidth() ? widget.heightForWidth(width) : widget.sizeHint().height());
    if (widget.layout()) {
        widget.layout()->activate();
        widget.layout()->setGeometry(widget.rect());
    }
}

// `over` painted at `opacity` on `under`.
QColor blended(const QColor& over, qreal opacity, const QColor& under)
{
    // Each channel is mixed and rounded: for example 200 at 0.75 over 240 gives 200 * 0.75 + 240 *
    // 0.25 = 210.
    auto mix = [&](int a, int b) { return qRound(a * opacity + b * (1 - opacity)); };
    return QColor(mix(over.red(), under.red()), mix(over.green(), under.green()), mix(over.blue(), under.blue()));
}

// Three per channel absorbs rounding and antialiasing; alpha is not compared.
void expectNear(const QColor& actual, const QColor& expected, int tolerance = 3)
{
    EXPECT_NEAR(actual.red(), expected.red(), tolerance);
    EXPECT_NEAR(actual.green(), expected.green(), tolerance);
    EXPECT_NEAR(actual.blue(), expected.blue(), tolerance);
}

} // namespace

TEST(TovPageHeaderTest, ShowsTheEyebrowInCapitalsOverTheTitleAndSubtitleInTheirOwnCase)
{
    // Each pair is the given eyebrow and the text shown: ß becomes SS as uppercasing lengthens it,
    // and an empty eyebrow stays empty.
    const std::pair<const char*, const char*> eyebrows[] = {
        { "Your voice, in writing", "YOUR VOICE, IN WRITING" },
        { "straße und Größe", "STRASSE UND GRÖSSE" },
        { "istanbul", "ISTANBUL" }, // the same in every locale, no dotted capital I
        { "", "" },
    };
    for (const auto& [given, shown] : eyebrows) {
        TovPageHeader header(QString::fromUtf8(given), "History", "Find, copy, and revisit.");
        EXPECT_EQ(labelNamed(header, "eyebrow")->text(), QString::fromUtf8(shown));
        // eyebrow() returns the text as given, so only the shown label is in capitals.
        EXPECT_EQ(header.eyebrow(), QString::fromUtf8(given));
        EXPECT_EQ(labelNamed(header, "title")->text(), "History");
        EXPECT_EQ(labelNamed(header, "subtitle")->text(), "Find, copy, and revisit.");
    }
}

TEST(TovPageHeaderTest, UsesTheHeaderFontsColoursAndSpacing)
{
    TovPageHeader header("Eyebrow", "Title", "Subtitle");
    const QFont eyebrow = labelNamed(header, "eyebrow")->font();
    EXPECT_EQ(eyebrow.pixelSize(), 10);
    EXPECT_EQ(eyebrow.weight(), QFont::DemiBold);
    // The eyebrow's letter spacing is two absolute pixels; the title's is a fractional negative
    // value, so it is compared within 0.01.
    EXPECT_EQ(eyebrow.letterSpacing(), 2);
    EXPECT_EQ(eyebrow.letterSpacingType(), QFont::AbsoluteSpacing);
    const QFont title = labelNamed(header, "title")->font();
    EXPECT_EQ(title.pixelSize(), 32);
    EXPECT_EQ(title.weight(), QFont::DemiBold);
    EXPECT_NEAR(title.letterSpacing(), -0.8, 0.01);
    const QFont subtitle = labelNamed(header, "subtitle")->font();
    EXPECT_EQ(subtitle.pixelSize(), 13);
    EXPECT_EQ(subtitle.weight(), QFont::Normal);

    EXPECT_EQ(labelNamed(header, "eyebrow")->palette().color(QPalette::WindowText), TovPalette::accent());
    EXPECT_EQ(labelNamed(header, "subtitle")->palette().color(QPalette::WindowText), TovPalette::muted());
    // Rows sit 9 apart with no margins, leaving the page frame's padding as the only space around
    // the header.
    EXPECT_EQ(header.layout()->spacing(), 9);
    EXPECT_EQ(header.layout()->contentsMargins(), QMargins());
}

TEST(TovPageHeaderTest, LongTextsWrapInsteadOfWideningThePage)
{
    // A title of 160 characters and a subtitle of 60 words, laid out at 300 pixels wide.
    TovPageHeader header("Eyebrow", QString("A rather long title ").repeated(8), QString("word ").repeated(60));
    layOut(header, 300);
    // A minimum width of at most 300 shows the labels do not demand their full text width; a title
    // taller than 64 pixels has wrapped past two lines of 32-pixel type.
    EXPECT_LE(header.minimumSizeHint().width(), 300);
    EXPECT_GT(labelNamed(header, "title")->height(), 2 * 32);
    EXPECT_LE(labelNamed(header, "subtitle")->width(), 300);
}

TEST(SharedWidgetsTest, TextsHandedToTheWidgetsAreShownVerbatimNeverAsMarkup)
{
    TovPageHeader header(kMarkup, kMarkup, kMarkup);
    TovEmptyState empty("clock", kMarkup, kMarkup);
    TovLabel label(kMarkup);
    const QWidget* widgets[] = { &header, &empty, &label };
    for (const QWidget* widget : widgets) {
        // findChildren searches all descendants; a TovLabel is itself the QLabel, so it is added
        // through qobject_cast, and const_cast is needed because the list holds non-const
        // pointers.
        QList<QLabel*> labels = widget->findChildren<QLabel*>();
        if (auto* self = qobject_cast<const QLabel*>(widget))
            labels.append(const_cast<QLabel*>(self));
        // ASSERT so a widget with no labels fails instead of passing with nothing checked.
        ASSERT_FALSE(labels.isEmpty());
        for (const QLabel* l : labels) {
            EXPECT_EQ(l->textFormat(), Qt::PlainText);
            EXPECT_FALSE(l->openExternalLinks());
        }
    }
    EXPECT_EQ(labelNamed(header, "title")->text(), kMarkup);
    EXPECT_EQ(labelNamed(empty, "message")->text(), kMarkup);

    // The tags themselves take room on screen: the text was not interpreted.
    TovLabel plain(kMarkup);
    QLabel rich(kMarkup);
    rich.setTextFormat(Qt::RichText);
    // The plain label shows the tags and the entity, the rich one only "Bold & link", so the plain
    // one must be more than 40 pixels wider.
    EXPECT_GT(plain.sizeHint().width(), rich.sizeHint().width() + 40);

    TovSearchField field(kMarkup);
    // The search field keeps markup as typed in both its placeholder and its text.
    EXPECT_EQ(field.lineEdit()->placeholderText(), kMarkup);
    field.setText(kMarkup);
    EXPECT_EQ(field.text(), kMarkup);
}

TEST(TovCardTest, PadsItsContentAndSpansTheWidthItIsGiven)
{
    auto* content = new TovLabel(QString("A record's text that wraps. ").repeated(20));
    content->setWordWrap(true);
    TovCard card(content);
    EXPECT_EQ(content->parentWidget(), &card);
    layOut(card, 600);
    // 24 pixels of padding on every side: at 600 wide the content gets 552, and the card is 48
    // taller than its content.
    EXPECT_EQ(content->geometry().topLeft(), QPoint(24, 24));
    EXPECT_EQ(content->width(), 600 - 48);
    EXPECT_EQ(card.height(), content->height() + 48);
    EXPECT_TRUE(card.sizePolicy().expandingDirections() & Qt::Horizontal);
}

TEST(TovCardTest, ContentNarrowerThanTheCardStaysAtItsLeadingEdge)
{
    auto* content = new QWidget;
    content->setFixedSize(100, 30);
    TovCard card(content);
    layOut(card, 600);
    // A fixed 100 by 30 widget is not stretched to the card's width but stays at (24, 24).
    EXPECT_EQ(content->geometry(), QRect(24, 24, 100, 30));
    EXPECT_EQ(card.height(), 30 + 48);
}

TEST(TovCardTest, DrawsAWhiteRoundedGroundWithAThinOutline)
{
    QWidget page;
    // The page is filled with the canvas colour so the card's translucent ground blends over a
    // known colour.
    page.setAutoFillBackground(true);
    QPalette palette = page.palette();
    palette.setColor(QPalette::Window, TovPalette::canvas());
    page.setPalette(palette);
    // The card is made with no content and the page as parent, so only its own ground and outline
    // are drawn.
    auto* card = new TovCard(nullptr, &page);
    card->setGeometry(0, 0, 200, 100);
    page.resize(200, 100);
    const QImage image = page.grab().toImage();
    // The ground: white at 0.88 over the page.
    expectNear(image.pixelColor(100, 50), blended(Qt::white, 0.88, TovPalette::canvas()));
    // The corner outside the radius shows the page.
    expectNear(image.pixelColor(1, 1), TovPalette::canvas());
    // The outline along the edge is darker than the ground.
    EXPECT_LT(image.pixelColor(100, 0).lightness(), image.pixelColor(100, 50).lightness());
}

TEST(TovCardTest, ReplacingTheContentDeletesTheOldOne)
{
    auto* first = new QWidget;
    TovCard card(first);
    // QPointer becomes null when the object it watches is destroyed, so isNull proves the old
    // content was deleted.
    QPointer<QWidget> watched(first);
    auto* second = new QWidget;
    card.setContent(second);
    EXPECT_TRUE(watched.isNull());
    EXPECT_EQ(card.content(), second);
}

TEST(TovEmptyStateTest, CentresTheTileTitleAndAMessageOfAtMost340)
{
    TovEmptyState empty("text.bubble", "It starts with a thought.",
        "Your completed dictations will appear here. Tap the microphone above to make your first one.");
    layOut(empty, 800);
    // The tile is found by its object name "icon" and must be 62 pixels square, 45 from the top.
    auto* tile = empty.findChild<QWidget*>("icon");
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->size(), QSize(62, 62));
    EXPECT_EQ(tile->geometry().center().x(), 400 - 1); // (800 - 62) / 2 + 31 - 1
    EXPECT_EQ(tile->y(), 45);

    QLabel* title = labelNamed(empty, "title");
    EXPECT_EQ(title->font().pixelSize(), 17);
    EXPECT_EQ(title->font().weight(), QFont::DemiBold);
    EXPECT_TRUE(title->alignment() & Qt::AlignHCenter);
    // The title sits 12 below the tile: 45 + 62 + 12 = 119.
    EXPECT_EQ(title->y(), 45 + 62 + 12);

    QLabel* message = labelNamed(empty, "message");
    EXPECT_EQ(message->font().pixelSize(), 12);
    EXPECT_EQ(message->palette().color(QPalette::WindowText), TovPalette::muted());
    EXPECT_TRUE(message->alignment() & Qt::AlignHCenter);
    EXPECT_EQ(message->width(), 340);
    EXPECT_NEAR(message->geometry().center().x(), 400, 1);
    // QRect::bottom() is the last row inside the rect, so + 1 gives the first row below it before
    // adding the 12-pixel gap.
    EXPECT_EQ(message->y(), title->geometry().bottom() + 1 + 12);
    // The 45-pixel margin below the message matches the one above the tile.
    EXPECT_EQ(empty.height(), message->geometry().bottom() + 1 + 45);

    // In a narrow card the message takes the width there is.
    layOut(empty, 250);
    // The message takes the smaller of 340 and the width given, here 250.
    EXPECT_EQ(message->width(), 250);
}

TEST(TovEmptyStateTest, NewTextsReplaceTheShownOnes)
{
    TovEmptyState empty("clock", "A fresh start.", "Completed dictations are saved here.");
    empty.setIcon("magnifyingglass");
    empty.setTitle("No matching thoughts.");
    empty.setMessage("Try a different word.");
    EXPECT_EQ(empty.icon(), "magnifyingglass");
    // setIcon also reaches the tile, which keeps the symbol name in its "symbol" property.
    EXPECT_EQ(empty.findChild<QWidget*>("icon")->property("symbol").toString(), "magnifyingglass");
    EXPECT_EQ(labelNamed(empty, "title")->text(), "No matching thoughts.");
    EXPECT_EQ(labelNamed(empty, "message")->text(), "Try a different word.");
}

TEST(TovSearchFieldTest, TheClearButtonShowsOnlyWhileThereIsTextAndEmptiesIt)
{
    TovSearchField field("Search your dictations");
    QStringList announced;
    // Every textChanged emission is recorded, to check both the count and each value.
    QObject::connect(&field, &TovSearchField::textChanged, [&](const QString& text) { announced.append(text); });
    QToolButton* clear = field.clearButton();
    EXPECT_TRUE(clear->isHidden());
    EXPECT_EQ(clear->accessibleName(), "Clear search");

    // Typing: every keystroke reaches the page.
    field.lineEdit()->insert("m");
    field.lineEdit()->insert("e");
    EXPECT_EQ(announced, QStringList({ "m", "me" }));
    EXPECT_FALSE(clear->isHidden());

    // Clicking clear empties the line edit, announces the empty text and hides the button again.
    clear->click();
    EXPECT_EQ(field.text(), "");
    EXPECT_EQ(field.lineEdit()->text(), "");
    EXPECT_EQ(announced.last(), "");
    EXPECT_TRUE(clear->isHidden());

    // Spaces are text too: the search is used as typed.
    field.setText("   ");
    EXPECT_FALSE(clear->isHidden());
    EXPECT_EQ(field.text(), "   ");
}

TEST(TovSearchFieldTest, SettingTheTextIsAnnouncedOnceEachTimeEqualValuesIncluded)
{
    TovSearchField field("Search");
    int announcements = 0;
    QObject::connect(&field, &TovSearchField::textChanged, [&] { ++announcements; });
    field.setText("notes");
    field.setText("notes");
    field.clear();
    // Two equal setText calls and a clear give three announcements: the field announces every set,
    // even one that changes nothing.
    EXPECT_EQ(announcements, 3);
}

TEST(TovSearchFieldTest, IsOneRowOfTwelvePixelTextPaddedEleven)
{
    TovSearchField field("Search");
    // 11 pixels of padding all round and 8 between the row's items.
    EXPECT_EQ(field.layout()->contentsMargins(), QMargins(11, 11, 11, 11));
    EXPECT_EQ(field.layout()->spacing(), 8);
    EXPECT_EQ(field.lineEdit()->font().pixelSize(), 12);
    EXPECT_FALSE(field.lineEdit()->hasFrame());
    // The line edit is the focus proxy, so focusing the field puts the cursor in it.
    EXPECT_EQ(field.focusProxy(), field.lineEdit());
    EXPECT_EQ(field.placeholder(), "Search");
}

class TovPrimaryButtonStyleTest : public ::testing::Test {
protected:
    // The page is filled with the canvas colour, the button is sized to its hint, and the page is
    // made the same size, so a grab of the page covers exactly the button over a known ground.
    TovPrimaryButtonStyleTest()
    {
        page.setAutoFillBackground(true);
        QPalette palette = page.palette();
        palette.setColor(QPalette::Window, TovPalette::canvas());
        page.setPalette(palette);
        button = new QPushButton("Add name or phrase", &page);
        TovPrimaryButtonStyle::apply(button);
        button->resize(button->sizeHint());
        page.resize(button->size());
    }

    // A point of the ground left of the label.
    QColor ground() { return page.grab().toImage().pixelColor(4, button->height() / 2); }

    QWidget page;
    QPushButton* button;
};

TEST_F(TovPrimaryButtonStyleTest, PadsASemiboldThirteenPixelLabelEighteenByEleven)
{
    const QFont font = button->font();
    EXPECT_EQ(font.pixelSize(), 13);
    EXPECT_EQ(font.weight(), QFont::DemiBold);
    const QFontMetrics metrics(font);
    // The hint is the text size plus 36 by 22, that is 18 pixels each side and 11 above and below;
    // TextShowMnemonic measures an ampersand the way the button shows it.
    EXPECT_EQ(button->sizeHint(), metrics.size(Qt::TextShowMnemonic, "Add name or phrase") + QSize(36, 22));
}

TEST_F(TovPrimaryButtonStyleTest, TheGroundIsAccentDimmedOnlyWhileHeldDown)
{
    expectNear(ground(), TovPalette::accent());
    button->setDown(true);
    // While held down the ground is the accent at 0.75 over the canvas.
    expectNear(ground(), blended(TovPalette::accent(), 0.75, TovPalette::canvas()));
    button->setDown(false);
    expectNear(ground(), TovPalette::accent());
}

TEST_F(TovPrimaryButtonStyleTest, ADisabledButtonLooksUnavailable)
{
    const QImage enabled = page.grab().toImage();
    button->setEnabled(false);
    const QImage disabled = page.grab().toImage();
    expectNear(disabled.pixelColor(4, button->height() / 2),
        blended(TovPalette::accent(), TovPrimaryButtonStyle::disabledOpacity, TovPalette::canvas()));
    // Held down while disabled it does not change.
    button->setDown(true);
    // Equality of whole images shows that pressing a disabled button changes no pixel.
    EXPECT_EQ(page.grab().toImage(), disabled);

    // The label's contrast with its ground drops too.
    auto contrast = [&](const QImage& image) {
        int lightest = 0, darkest = 255;
        for (int x = 0; x < image.width(); ++x) {
            const int l = image.pixelColor(x, image.height() / 2).lightness();
            lightest = std::max(lightest, l);
            darkest = std::min(darkest, l);
        }
        return lightest - darkest;
    };
    EXPECT_LT(contrast(disabled), contrast(enabled) - 30);
}

TEST_F(TovPrimaryButtonStyleTest, ASymbolInTheLabelIsDrawnWhiteLikeTheText)
{
    QPushButton withIcon("New snippet", &page);
    TovPrimaryButtonStyle::apply(&withIcon);
    // A solid black 16-pixel icon: after the style is applied, a point 3 pixels into it must be
    // drawn white.
    QPixmap black(16, 16);
    black.fill(Qt::black);
    withIcon.setIcon(QIcon(black));
    withIcon.resize(withIcon.sizeHint());
    const QImage image = withIcon.grab().toImage();
    const int iconLeft = TovPrimaryButtonStyle::horizontalPadding;
    expectNear(image.pixelColor(iconLeft + 3, image.height() / 2), Qt::white);
}

TEST(AppBrandIconTest, TheArtworkIsReadOnceInEverySize)
{
    // artwork() returns a reference; the same address on a later call shows the list is built once
    // and kept.
    const QList<QImage>& artwork = AppBrandIcon::artwork();
    ASSERT_EQ(artwork.size(), 9);
    int previous = 0;
    // Nine square images of strictly increasing size, from 16 to 512 pixels.
    for (const QImage& image : artwork) {
        EXPECT_EQ(image.width(), image.height());
        EXPECT_GT(image.width(), previous);
        previous = image.width();
    }
    EXPECT_EQ(artwork.first().width(), 16);
    EXPECT_EQ(artwork.last().width(), 512);
    EXPECT_EQ(&AppBrandIcon::artwork(), &artwork);

    const QIcon icon = AppBrandIcon::applicationIcon();
    EXPECT_FALSE(icon.isNull());
    EXPECT_TRUE(icon.availableSizes().contains(QSize(48, 48)));
}

TEST(AppBrandIconTest, FillsTheSquareItIsGivenAndIsNamedForAssistiveTechnology)
{
    for (int side : { 24, 40, 72 }) {
        AppBrandIcon icon(side);
        EXPECT_EQ(icon.size(), QSize(side, side));
        EXPECT_EQ(icon.sizeHint(), QSize(side, side));
        EXPECT_EQ(icon.accessibleName(), "Tovaly app icon");
        QPixmap drawn(side, side);
        drawn.fill(Qt::transparent);
        // Only the widget is drawn into a transparent pixmap, with no background, so the corner's
        // alpha reflects the tile's rounded shape alone.
        icon.render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
        const QImage image = drawn.toImage();
        EXPECT_EQ(image.pixelColor(side / 2, side / 2).alpha(), 255) << side;
        // The tile's rounded corner leaves the very corner clear.
        EXPECT_LT(image.pixelColor(0, 0).alpha(), 64) << side;
    }
}

TEST(TovPageFrameTest, CentresAColumnOfAtMost1050PaddedThirtySixAtTheTopOfTheArea)
{
    // The 26 passed in is read back below as the column's spacing.
    TovPageFrame frame(26);
    auto* header = new TovPageHeader("Your voice, in writing", "A little less typing.", "Speak naturally.");
    auto* card = new TovCard(new TovLabel("Content"));
    frame.column()->addWidget(header);
    frame.column()->addWidget(card);
    EXPECT_EQ(frame.column()->spacing(), 26);
    EXPECT_EQ(frame.column()->contentsMargins(), QMargins(36, 36, 36, 36));

    struct Case {
        int areaWidth;
        int columnWidth;
    };
    frame.show();
    // The scroll bar's room is kept at the trailing edge whether or not the
    // bar is shown: the column is centred in what is left.
    const int barRoom = frame.verticalScrollBar()->sizeHint().width();
    // With a 1400-pixel area the column is capped at 1050; with 800 it takes all 800. The header
    // is the column less 72, that is 36 each side.
    for (const Case& c : { Case { 1400 + barRoom, 1050 }, Case { 800 + barRoom, 800 } }) {
        frame.resize(c.areaWidth, 2000);
        // processEvents lets the shown frame carry out the layout after each resize.
        QApplication::processEvents();
        QWidget* column = frame.columnWidget();
        EXPECT_EQ(frame.viewport()->width(), c.areaWidth - barRoom) << c.areaWidth;
        EXPECT_FALSE(frame.verticalScrollBar()->isVisible()) << c.areaWidth;
        EXPECT_EQ(column->width(), c.columnWidth) << c.areaWidth;
        EXPECT_NEAR(column->geometry().center().x(), (c.areaWidth - barRoom) / 2, 1) << c.areaWidth;
        EXPECT_EQ(header->geometry().topLeft(), QPoint(36, 36)) << c.areaWidth;
        EXPECT_EQ(header->width(), c.columnWidth - 72) << c.areaWidth;
        // The card starts 26 below the header's last row, the spacing passed in.
        EXPECT_EQ(card->y(), header->geometry().bottom() + 1 + 26) << c.areaWidth;
        // A short page keeps its rows at the top.
        EXPECT_EQ(column->y(), 0);
        EXPECT_LT(column->height(), 1000);
    }
}

TEST(TovPageFrameTest, ALongPageScrollsVertically)
{
    TovPageFrame frame;
    // Thirty cards overflow 600 pixels of height, while the column follows the viewport's width,
    // so only the vertical bar gets a range.
    for (int i = 0; i < 30; ++i)
        frame.column()->addWidget(new TovCard(new TovLabel(QString("Record %1").arg(i))));
    frame.show();
    frame.resize(900, 600);
    QApplication::processEvents();
    EXPECT_GT(frame.verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(frame.horizontalScrollBar()->maximum(), 0);
}
