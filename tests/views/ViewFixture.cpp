/*
 * Implements the shared fixture for the view tests. It sets up style, locale and first-launch
 * state, builds transcript records, and provides input helpers that show widgets, click buttons,
 * send keys and scroll to the end. The click and press helpers settle the manual clock after the
 * input, so their effects are in place when they return.
 */
#include "ViewFixture.h"

#include "views/ContentView.h"
#include "views/TovScrollBarStyle.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLocale>
#include <QScrollBar>
#include <QTimeZone>

ViewFixture::ViewFixture()
{
    // The pages are drawn in the application's style, as at launch.
    static const bool styled
        = (TovScrollBarStyle::install(*static_cast<QApplication*>(QCoreApplication::instance())), true);
    Q_UNUSED(styled);
    // Texts that depend on the locale are checked in American English.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Each test starts with the setup-completed flag set to true in firstLaunch.
    firstLaunch->setValue(QStringLiteral("Tovaly.didCompleteSetup"), true);
}

ViewFixture::~ViewFixture()
{
    // Restores the C locale so later code does not inherit American English.
    QLocale::setDefault(QLocale::c());
}

void ViewFixture::writeHistory(const QList<TranscriptRecord>& records) const
{
    AppSnapshot snapshot;
    snapshot.history = records;
    // Writes a library whose snapshot has only the history filled in.
    writeLibrary(QJsonDocument(snapshot.toJson()).toJson());
}

QList<TranscriptRecord> ViewFixture::numberedRecords(int count, int words)
{
    const QDateTime newest(QDate(2025, 3, 14), QTime(9, 26), Qt::UTC);
    QList<TranscriptRecord> records;
    records.reserve(count);
    // Builds records newest first: record i is dated (count − i) minutes before the newest time.
    // With count 3 and words 5, the list holds "Thought number 3 more more", then 2 and 1, one and
    // two minutes earlier. A words value below 3 cuts the text, so 2 gives "Thought number".
    for (int i = count; i >= 1; --i) {
        QStringList text { QStringLiteral("Thought"), QStringLiteral("number"), QString::number(i) };
        while (text.size() < words)
            text.append(QStringLiteral("more"));
        TranscriptRecord record;
        record.createdAt = newest.addSecs(-60LL * (count - i));
        record.text = text.mid(0, words).join(QLatin1Char(' '));
        record.duration = 30.5;
        records.append(record);
    }
    return records;
}

TranscriptRecord ViewFixture::record(const QString& text, double duration)
{
    TranscriptRecord record;
    record.createdAt = QDateTime(QDate(2025, 3, 14), QTime(9, 26), Qt::UTC);
    record.text = text;
    record.duration = duration;
    return record;
}

void ViewFixture::showAt(QWidget& widget, const QSize& size)
{
    widget.resize(size);
    widget.show();
    // The second pass handles events posted while the first ran, such as layout requests.
    QApplication::processEvents();
    QApplication::processEvents();
}

void ViewFixture::click(QAbstractButton* button)
{
    ASSERT_NE(button, nullptr);
    // QAbstractButton::click does nothing on a disabled button, so this assertion makes such a
    // click fail instead of passing silently.
    ASSERT_TRUE(button->isEnabled()) << button->objectName().toStdString();
    button->click();
    ManualClock::settle();
}

void ViewFixture::press(QWidget* widget, int key, Qt::KeyboardModifiers modifiers)
{
    ASSERT_NE(widget, nullptr);
    QKeyEvent down(QEvent::KeyPress, key, modifiers);
    // sendEvent delivers press and release straight to the given widget, synchronously, whatever
    // has the focus.
    QApplication::sendEvent(widget, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(widget, &up);
    ManualClock::settle();
}

// Walks Tab from start and returns the widgets reached, without start. It stops when focus comes
// back to start or after most stops, which bounds a cycle that never returns.
QList<QWidget*> ViewFixture::tabStops(QWidget* window, QWidget* start, int most)
{
    QList<QWidget*> stops;
    start->setFocus(Qt::TabFocusReason);
    while (stops.size() < most) {
        press(window->focusWidget(), Qt::Key_Tab);
        QWidget* focus = window->focusWidget();
        if (focus == start)
            break;
        stops.append(focus);
    }
    return stops;
}

void ViewFixture::keyIn(QWidget* widget, const QString& text)
{
    ASSERT_NE(widget, nullptr);
    for (const QChar c : text) {
        // Key code 0 with text makes the widget insert the character; no clock settling follows.
        QKeyEvent down(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &down);
        QKeyEvent up(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &up);
    }
}

void ViewFixture::scrollToEnd(QAbstractScrollArea& area)
{
    QScrollBar* bar = area.verticalScrollBar();
    // Setting the value to the maximum can change the maximum once settled. The loop ends only
    // after two consecutive rounds that began at the end and left value and maximum unchanged, and
    // it fails after 1000 rounds.
    for (int drag = 0, stable = 0; stable < 2; ++drag) {
        ASSERT_LT(drag, 1000);
        const int maximum = bar->maximum();
        const bool atEnd = bar->value() == maximum;
        bar->setValue(maximum);
        ManualClock::settle();
        stable = atEnd && bar->maximum() == maximum && bar->value() == maximum ? stable + 1 : 0;
    }
}

void ViewFixture::showScrolledToEnd(ContentView& view, TovPage page)
{
    view.setPage(page);
    showAt(view, QSize(1120, 760));
    auto* area = qobject_cast<QAbstractScrollArea*>(view.currentPageView());
    ASSERT_NE(area, nullptr);
    scrollToEnd(*area);
}

bool ViewFixture::isShown(const QWidget* widget)
{
    // isVisibleTo the widget's window ignores whether the window itself is shown; a null widget
    // counts as not shown.
    return widget && widget->isVisibleTo(widget->window());
}

void ViewFixture::transcribeHeldPieces()
{
    // Each of at most 100 steps gives every open file request a final result of the held piece
    // text. It then runs until the store is idle, or advances the clock 10 ms if it is still busy.
    for (int step = 0; step < 100 && store().isBusy(); ++step) {
        for (const auto& task : recognition.tasks()) {
            if (task->isFileRequest() && !task->hasEnded() && !task->isCancelled())
                task->pushFinal(words(pieceText));
        }
        if (!runUntil([this] { return !store().isBusy(); }))
            desktop.clock.advance(std::chrono::milliseconds(10));
    }
}
