// The setup sheet on a real X11 desktop with a window manager
// (scripts/with-desktop), where the window manager places what the
// application does not.
#include "EventLoopWait.h"
#include "StoreFixture.h"
#include "shell/MainWindow.h"

#include <QWindow>
#include <optional>

namespace {

class SetupSheetPlacementTest : public StoreFixture {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("TOVALY_TEST_X11"))
            GTEST_SKIP() << "needs the private desktop of scripts/with-desktop (TOVALY_TEST_X11)";
    }

    static bool isOnScreen(const QWidget* window)
    {
        return window && window->windowHandle() && window->windowHandle()->isExposed();
    }
};

TEST_F(SetupSheetPlacementTest, TheSheetOpensCentredOverTheMainWindow)
{
    makeStore();
    ASSERT_TRUE(store().isSetupPresented());
    // Placed by the window manager, and placed by the application away from
    // the top left corner, where the window manager puts the first window.
    for (const std::optional<QPoint> position : { std::optional<QPoint>(), std::optional<QPoint>(QPoint(300, 160)) }) {
        SCOPED_TRACE(position ? "placed by the application" : "placed by the window manager");
        MainWindow window(store(), [](AppStore&, QWidget* parent) {
            auto* walkthrough = new QWidget(parent);
            walkthrough->setFixedSize(620, 480);
            return walkthrough;
        });
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        if (position)
            window.move(*position);
        window.show();
        ASSERT_TRUE(EventLoopWait::until([&] { return isOnScreen(window.setupSheet()); }));
        const SetupSheet* sheet = window.setupSheet();

        // The frames as the window manager has drawn them (the widgets learn
        // of a frame only when they next move).
        const auto frame = [](const QWidget* widget) { return widget->windowHandle()->frameGeometry(); };
        const auto offset = [&] { return frame(sheet).center() - frame(&window).center(); };
        EventLoopWait::until([&] { return offset().manhattanLength() <= 2; }, 3000);
        EXPECT_LE(std::abs(offset().x()), 1) << "window " << frame(&window).x() << "," << frame(&window).y()
                                             << ", sheet " << frame(sheet).x() << "," << frame(sheet).y();
        EXPECT_LE(std::abs(offset().y()), 1);
        if (position) {
            EXPECT_EQ(frame(&window).topLeft(), *position);
        }
    }
}

} // namespace
