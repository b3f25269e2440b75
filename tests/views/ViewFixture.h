#pragma once

#include "StoreFixture.h"
#include "core/Models.h"

#include <QList>
#include <QString>
#include <QWidget>

class ContentView;
class QAbstractButton;
class QAbstractScrollArea;
enum class TovPage;

// A store over the doubles for the pages, with helpers to fill its history
// before it is made and to find and press the pages' controls.
class ViewFixture : public StoreFixture {
public:
    // Whether `widget` would be seen when its window is shown.
    static bool isShown(const QWidget* widget);

protected:
    ViewFixture();
    ~ViewFixture() override;

    // Writes a library whose history holds `records`, newest first.
    void writeHistory(const QList<TranscriptRecord>& records) const;
    // `count` records "Thought number N ..." of `words` words each, 30.5 s
    // long, a minute apart, newest first.
    static QList<TranscriptRecord> numberedRecords(int count, int words = 3);
    static TranscriptRecord record(const QString& text, double duration = 1.5);

    // Lays out and shows `widget` at `size`, as a window would.
    static void showAt(QWidget& widget, const QSize& size);
    // Presses and releases `button`, which must be enabled.
    static void click(QAbstractButton* button);
    // Sends the key press and release to `widget` (and so to its parents when it ignores them).
    static void press(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Presses Tab in `window` from `start` until the focus comes back to it, at
    // most `most` times: the widgets it stopped at on the way. As many as
    // `most` means the focus never came back.
    static QList<QWidget*> tabStops(QWidget* window, QWidget* start, int most);
    // Sends the keys of `text` to `widget`, as the keyboard does to the focus.
    static void keyIn(QWidget* widget, const QString& text);
    // Drags the scroll bar to its end again and again, as a person would,
    // until the end stays put.
    static void scrollToEnd(QAbstractScrollArea& area);
    // Answers the recognition of each piece of a finished recording with
    // `pieceText`, one after the other, until the store is no longer busy.
    void transcribeHeldPieces();
    // Selects `page` in the window, shows the window at its default size and
    // scrolls the page to its end.
    static void showScrolledToEnd(ContentView& view, TovPage page);
};
