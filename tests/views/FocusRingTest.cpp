// Every control that takes the keyboard focus shows where it is: a ring
// that stands out at 3 : 1 or more from what the control looks like without
// the focus, on each of its four sides. And Return presses the focused
// button in the main window, as Space does.
#include "LibraryViewFixture.h"
#include "views/ContentView.h"
#include "views/TovBorderedButtonStyle.h"
#include "views/TovConfirmationDialog.h"
#include "views/TovDictionaryRow.h"
#include "views/TovDictionaryView.h"
#include "views/TovHistoryView.h"
#include "views/TovHomeView.h"
#include "views/TovIconButton.h"
#include "views/TovPalette.h"
#include "views/TovPlainButton.h"
#include "views/TovSearchField.h"
#include "views/TovSidebarButton.h"
#include "views/TovSnippetCard.h"
#include "views/TovSnippetEditor.h"
#include "views/TovSnippetsView.h"
#include "views/TovRecordCard.h"
#include "views/TovSwitch.h"

#include <QApplication>
#include <QGraphicsEffect>
#include <QImage>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <functional>

namespace {

// Converts one sRGB channel in 0..1 to linear light, as the relative-luminance formula needs. Up
// to 0.04045 the curve is a straight line; above it a power curve applies, so 0.5 gives ((0.5 +
// 0.055) / 1.055)^2.4 ≈ 0.214.
double linear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

// Contrast ratio between two colours, from 1 for equal luminance up to 21 for black against white
// ((1 + 0.05) / (0 + 0.05)). Because of max and min, the order of the arguments does not matter.
double contrast(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& c) {
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// `widget` as drawn on `ground`, with its children.
QImage shot(QWidget* widget, const QColor& ground)
{
    // RGB32 has no alpha, so the image is filled with the ground first. Translucent parts of the
    // widget then blend with the colour they sit on in the window.
    QImage image(widget->size(), QImage::Format_RGB32);
    image.fill(ground);
    // Empty offset and region render the whole widget at the image origin. Passing only
    // DrawChildren leaves out the window background, so the fill shows wherever the widget paints
    // nothing.
    widget->render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

// The least, over the four sides, of the strongest contrast between the
// focused and the plain look along the middle of that side, up to `depth`
// pixels in.
double ringContrast(const QImage& focused, const QImage& plain, int depth = 6)
{
    const int w = focused.width();
    const int h = focused.height();
    // Walks `depth` pixels from `start` by `step`, stopping early at the image edge, and keeps the
    // highest contrast between the two shots. It starts at 1, so a side where nothing changes
    // scores 1.
    const auto strongest = [&](QPoint start, QPoint step) {
        double best = 1;
        for (int i = 0; i < depth; ++i) {
            const QPoint at = start + i * step;
            if (at.x() < 0 || at.y() < 0 || at.x() >= w || at.y() >= h)
                break;
            best = std::max(best, contrast(focused.pixelColor(at), plain.pixelColor(at)));
        }
        return best;
    };
    // The four walks go inward from the left, right, top and bottom edges at mid-height or
    // mid-width. The minimum means a ring missing on any one side fails, however strong the other
    // three are; an underline alone scores 1 on the left.
    return std::min({ strongest({ 0, h / 2 }, { 1, 0 }), strongest({ w - 1, h / 2 }, { -1, 0 }),
        strongest({ w / 2, 0 }, { 0, 1 }), strongest({ w / 2, h - 1 }, { 0, -1 }) });
}

class FocusRingTest : public LibraryViewFixture {
protected:
    // `control`, in its window, as it looks with the focus that Tab brings
    // and without it, on `ground`.
    static double focusContrast(QWidget* control, const QColor& ground)
    {
        // The window is made active and flagged with a keyboard focus change, so the control
        // paints its focus as it would after Tab rather than after a click.
        QWidget* window = control->window();
        QApplication::setActiveWindow(window);
        window->setAttribute(Qt::WA_KeyboardFocusChange);
        control->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        // Some controls hand their focus to an inner widget through a focus proxy; focus on either
        // one counts.
        EXPECT_TRUE(control->hasFocus() || (control->focusProxy() && control->focusProxy()->hasFocus()));
        const QImage focused = shot(control, ground);
        // The focused shot is taken first. Clearing the focus and processing events lets the
        // control repaint without focus before the plain shot.
        control->clearFocus();
        QApplication::processEvents();
        const QImage plain = shot(control, ground);
        return ringContrast(focused, plain);
    }
};

TEST_F(FocusRingTest, EveryFocusedControlShowsARingOfThreeToOne)
{
    // Three history records give the history page cards, which the "history's copy" case needs.
    writeHistory(numberedRecords(3));
    makeStore();
    ContentView view(store());
    showAt(view, QSize(1120, 760));
    // White at 88% opacity, the ground used for the switches and the history card's copy button.
    const QColor card = TovPalette::withOpacity(Qt::white, 0.88);

    struct Case {
        const char* name;
        std::function<QWidget*()> control;
        QColor ground;
    };
    // Buttons, switches and the search field are built standalone in a second window, `holder`,
    // rather than found in the view.
    QWidget holder;
    auto* column = new QVBoxLayout(&holder);
    auto* bordered = new QPushButton(QStringLiteral("Copy all"), &holder);
    TovBorderedButtonStyle::apply(bordered);
    auto* prominent = new QPushButton(QStringLiteral("Save"), &holder);
    TovBorderedButtonStyle::apply(prominent, TovBorderedButtonStyle::Look::prominent);
    auto* destructive = new QPushButton(QStringLiteral("Delete"), &holder);
    TovBorderedButtonStyle::apply(destructive, TovBorderedButtonStyle::Look::destructive);
    auto* on = new TovSwitch(QStringLiteral("On"), &holder);
    on->setChecked(true);
    auto* off = new TovSwitch(QStringLiteral("Off"), &holder);
    auto* search = new TovSearchField(QStringLiteral("Search"), &holder);
    for (QWidget* widget : std::initializer_list<QWidget*> { bordered, prominent, destructive, on, off, search })
        column->addWidget(widget);
    // Showing the holder gives its controls geometry and lets them take the focus.
    showAt(holder, QSize(400, 400));

    // Each control is a function, so each lookup happens when its case runs. Cases run in order:
    // "history's options" switches the page, and "history's copy" depends on that switch.
    const Case cases[] = {
        { "bordered button", [&] { return bordered; }, TovPalette::canvas() },
        { "prominent button", [&] { return prominent; }, TovPalette::canvas() },
        { "destructive button", [&] { return destructive; }, TovPalette::canvas() },
        { "switch that is on", [&] { return on; }, card },
        { "switch that is off", [&] { return off; }, card },
        { "search field", [&] { return search; }, TovPalette::canvas() },
        { "sidebar row", [&] { return view.sidebarButton(TovPage::dictionary); }, TovPalette::sidebar() },
        { "selected sidebar row", [&] { return view.sidebarButton(TovPage::home); }, TovPalette::sidebar() },
        { "microphone",
            [&] {
                // Looked up by object name on whichever page is current when this case runs.
                auto* microphone = view.currentPageView()->findChild<QWidget*>(QStringLiteral("microphoneButton"));
                // Its shadow, drawn from a cache, is not what is measured.
                if (microphone && microphone->graphicsEffect())
                    microphone->graphicsEffect()->setEnabled(false);
                return microphone;
            },
            TovPalette::canvas() },
        { "history's options",
            [&] {
                view.setPage(TovPage::history);
                QApplication::processEvents();
                // The static_cast relies on setPage having made the history view current.
                return static_cast<TovHistoryView*>(view.currentPageView())->optionsButton();
            },
            TovPalette::canvas() },
        { "history's copy",
            [&] { return static_cast<TovHistoryView*>(view.currentPageView())->cards().first()->copyButton(); },
            card },
    };
    for (const Case& test : cases) {
        QWidget* control = test.control();
        // ASSERT ends the test at the first missing control, before focusContrast would use a null
        // pointer.
        ASSERT_NE(control, nullptr) << test.name;
        EXPECT_GE(focusContrast(control, test.ground), 3.0) << test.name;
    }
}

// A confirmation opens with Cancel focused, and shows it.
TEST_F(FocusRingTest, AConfirmationShowsWhichButtonReturnPresses)
{
    makeStore();
    TovConfirmationDialog dialog(QStringLiteral("Delete all history?"), QStringLiteral("This cannot be undone."),
        QStringLiteral("Delete All"));
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QApplication::processEvents();
    // Takes the first QPushButton in findChildren order, and the next line requires it to be
    // Cancel.
    auto* cancel = dialog.findChildren<QPushButton*>().value(0);
    ASSERT_NE(cancel, nullptr);
    ASSERT_EQ(cancel->text(), QStringLiteral("Cancel"));
    // Nothing here sets the focus, so the dialog must have put it on Cancel by itself when shown.
    ASSERT_TRUE(cancel->hasFocus());
    const QImage focused = shot(cancel, TovPalette::canvas());
    cancel->clearFocus();
    QApplication::processEvents();
    // Same measure as focusContrast, but without the Tab setup, so the ring must show for the
    // focus the dialog gave Cancel.
    EXPECT_GE(ringContrast(focused, shot(cancel, TovPalette::canvas())), 3.0);
}

TEST_F(FocusRingTest, ReturnPressesTheFocusedButtonInTheWindow)
{
    makeStoreWith({}, { Snippet("my signature", "Best,\nMira") });
    ContentView view(store());
    showAt(view, QSize(1120, 760));
    QApplication::setActiveWindow(&view);

    // Both the main Return key and the keypad Enter key must press the focused button.
    for (const int key : { Qt::Key_Return, Qt::Key_Enter }) {
        // Going back to home on each pass gives the snippets sidebar press a page change to make,
        // which the assertion below checks.
        view.setPage(TovPage::home);
        view.sidebarButton(TovPage::snippets)->setFocus(Qt::TabFocusReason);
        press(view.sidebarButton(TovPage::snippets), key);
        ASSERT_EQ(view.page(), TovPage::snippets);

        auto* snippets = static_cast<TovSnippetsView*>(view.currentPageView());
        snippets->addButton()->setFocus(Qt::TabFocusReason);
        press(snippets->addButton(), key);
        EXPECT_TRUE(snippets->editorDraft().has_value());
        ASSERT_NE(snippets->editor(), nullptr);
        // Rejecting closes the editor so the next press, and the next pass of the loop, start with
        // no editor open.
        snippets->editor()->reject();
        QApplication::processEvents();

        ASSERT_FALSE(snippets->cards().isEmpty());
        QWidget* pencil = snippets->cards().first()->editButton();
        pencil->setFocus(Qt::TabFocusReason);
        press(pencil, key);
        ASSERT_TRUE(snippets->editorDraft().has_value());
        // The pencil opens a draft loaded from its card's snippet, so the draft carries that
        // snippet's trigger.
        EXPECT_EQ(snippets->editorDraft()->trigger, QStringLiteral("my signature"));
        ASSERT_NE(snippets->editor(), nullptr);
        snippets->editor()->reject();
        QApplication::processEvents();
    }
}

// Deleting the last snippet or entry leaves the focus on the page's primary
// button, not on the banner's dismiss button that the delete's message
// brought.
TEST_F(FocusRingTest, DeletingTheLastItemLeavesTheFocusOnThePage)
{
    makeStoreWith({ entry("kubernetes", "Kubernetes") }, { Snippet("my signature", "Best,\nMira") });
    // The status message puts up the banner with its dismiss button, a place the focus could land
    // after the delete.
    store().setStatusMessage(QStringLiteral("Copied to clipboard."));
    ContentView view(store());
    showAt(view, QSize(1120, 760));
    QApplication::setActiveWindow(&view);
    view.setAttribute(Qt::WA_KeyboardFocusChange);

    view.setPage(TovPage::snippets);
    QApplication::processEvents();
    auto* snippets = static_cast<TovSnippetsView*>(view.currentPageView());
    ASSERT_EQ(snippets->cards().size(), 1);
    QWidget* remove = snippets->cards().first()->deleteButton();
    remove->setFocus(Qt::TabFocusReason);
    press(remove, Qt::Key_Space);
    ASSERT_TRUE(store().snippets().isEmpty());
    // Once the list is empty, the focus must be on the page's add button.
    EXPECT_EQ(QApplication::focusWidget(), snippets->addButton());

    view.setPage(TovPage::dictionary);
    QApplication::processEvents();
    auto* dictionary = static_cast<TovDictionaryView*>(view.currentPageView());
    ASSERT_EQ(dictionary->rows().size(), 1);
    remove = dictionary->rows().first()->deleteButton();
    remove->setFocus(Qt::TabFocusReason);
    press(remove, Qt::Key_Space);
    ASSERT_TRUE(store().vocabulary().isEmpty());
    // Same rule on the dictionary page: with its only row deleted, the focus goes to that page's
    // add button.
    EXPECT_EQ(QApplication::focusWidget(), dictionary->addButton());
}

} // namespace
