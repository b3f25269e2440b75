// The main window on small and scaled screens: it fits the room the screen
// leaves for windows, and at that size every page can still be reached whole.
#include "ViewFixture.h"
#include "shell/MainWindow.h"
#include "views/ContentView.h"
#include "views/TovPage.h"
#include "views/TovSidebarButton.h"

#include <QApplication>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>

namespace {

struct Screen {
    const char* name;
    // The room for windows, in the device-independent pixels Qt lays out in.
    QRect area;
};

const Screen screens[] = {
    { "1280x720", QRect(0, 0, 1280, 720) },
    { "1366x768 under a 32-pixel panel", QRect(0, 32, 1366, 736) },
    { "1920x1080 at a scale of 2", QRect(0, 0, 960, 540) },
    { "1280x720 at a scale of 2", QRect(0, 0, 640, 360) },
};

class MainWindowFitTest : public ViewFixture {
protected:
    // The scrolling area that `widget` lies in, below `top`.
    static QScrollArea* areaOf(QWidget* widget, QWidget* top)
    {
        for (QWidget* parent = widget->parentWidget(); parent && parent != top; parent = parent->parentWidget()) {
            if (auto* area = qobject_cast<QScrollArea*>(parent))
                return area;
        }
        return nullptr;
    }

    // Whether `widget` can be brought whole into the view of its area; a
    // widget taller than the view counts when its width is seen whole.
    static bool canBeSeenWhole(QWidget* widget, QWidget* top)
    {
        QScrollArea* area = areaOf(widget, top);
        QWidget* view = area ? area->viewport() : top;
        if (area)
            area->ensureWidgetVisible(widget, 0, 0);
        QApplication::processEvents();
        const QRect shown(widget->mapTo(view->window(), QPoint(0, 0)), widget->size());
        const QRect room(view->mapTo(view->window(), QPoint(0, 0)), view->size());
        if (widget->height() > room.height())
            return shown.left() >= room.left() && shown.right() <= room.right();
        return room.contains(shown);
    }
};

TEST_F(MainWindowFitTest, TheWindowAndItsFrameFitTheScreensRoom)
{
    makeStore();
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.name);
        MainWindow window(store(), {});
        window.fitInto(screen.area, true);
        const QSize room = screen.area.size().shrunkBy(MainWindow::assumedFrame);
        EXPECT_LE(window.width(), room.width());
        EXPECT_LE(window.height(), room.height());
        EXPECT_LE(window.minimumSize().width(), room.width());
        EXPECT_LE(window.minimumSize().height(), room.height());
        EXPECT_LE(window.contentView()->minimumSize().height(), room.height());
    }
    // Where there is room, the usual sizes.
    MainWindow window(store(), {});
    window.fitInto(QRect(0, 0, 1920, 1080), true);
    const int menu = window.menuBar()->isNativeMenuBar() ? 0 : window.menuBar()->sizeHint().height();
    EXPECT_EQ(window.size(), QSize(MainWindow::defaultWidth, MainWindow::defaultHeight + menu));
    EXPECT_EQ(window.minimumSize(), QSize(MainWindow::minimumWidth, MainWindow::minimumHeight + menu));
}

// At the smallest size the window takes on each screen, the Settings row and
// every control of every page can be scrolled into view whole: nothing is
// cut at the right or below.
TEST_F(MainWindowFitTest, EveryControlOfEveryPageCanBeReachedOnTheSmallestWindow)
{
    writeHistory(numberedRecords(30, 40));
    makeStore();
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.name);
        MainWindow window(store(), {});
        window.fitInto(screen.area, true);
        const QSize content = window.contentView()->minimumSize();
        ContentView view(store());
        view.setMinimumSize(content);
        showAt(view, content);
        EXPECT_EQ(view.size(), content);
        EXPECT_TRUE(canBeSeenWhole(view.sidebarButton(TovPage::settings), &view));
        for (TovPage page : allTovPages()) {
            SCOPED_TRACE(rawValue(page).toStdString());
            view.setPage(page);
            QApplication::processEvents();
            QWidget* pageView = view.currentPageView();
            ASSERT_LE(pageView->geometry().right(), view.width() - 1);
            int controls = 0;
            for (QWidget* control : pageView->findChildren<QWidget*>()) {
                if (!(control->focusPolicy() & Qt::TabFocus) || !isShown(control) || control->window() != &view
                    || qobject_cast<QScrollArea*>(control))
                    continue;
                ++controls;
                EXPECT_TRUE(canBeSeenWhole(control, &view))
                    << control->metaObject()->className() << " " << control->objectName().toStdString() << " "
                    << control->accessibleName().toStdString();
            }
            EXPECT_GT(controls, 0);
        }
    }
}

} // namespace
