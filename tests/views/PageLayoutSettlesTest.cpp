#include "LibraryViewFixture.h"
#include "Screenshot.h"
#include "app/AppStore.h"
#include "views/ContentView.h"
#include "views/TovPage.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QHash>
#include <QJsonDocument>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// Counts the resizes and layout requests that reach the widgets. A widget
// resized over and over within one pass of the event loop is caught in a
// layout that sets itself off again: its further resizes are held back, so
// that the test fails instead of running the stack out.
class LayoutWatch : public QObject {
public:
    LayoutWatch() { qApp->installEventFilter(this); }
    ~LayoutWatch() override { qApp->removeEventFilter(this); }

    // Starts a pass; answers whether the pass before it was quiet.
    bool nextPass()
    {
        const bool quiet = m_events == 0;
        m_events = 0;
        m_resizes.clear();
        return quiet;
    }
    QString runaway() const { return m_runaway; }

    static constexpr int resizesPerPass = 400;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType())
            return false;
        if (event->type() == QEvent::LayoutRequest)
            ++m_events;
        if (event->type() != QEvent::Resize)
            return false;
        ++m_events;
        if (++m_resizes[watched] <= resizesPerPass)
            return false;
        if (m_runaway.isEmpty())
            m_runaway = QString::fromLatin1(watched->metaObject()->className()) + QLatin1Char(' ')
                + watched->objectName();
        return true;
    }

private:
    int m_events = 0;
    QHash<QObject*, int> m_resizes;
    QString m_runaway;
};

// Texts that cannot be broken at a space, in several scripts, with combining
// marks and emoji, short and very long.
QStringList hostileTexts()
{
    QString url = QStringLiteral("https://example.com/");
    for (int i = 0; i < 18; ++i)
        url += QStringLiteral("verylongpathsegment");
    url += QStringLiteral("/end");
    QString zalgo;
    for (int i = 0; i < 60; ++i)
        zalgo += QStringLiteral("e\u0338\u0321\u031b\u0320\u0347\u0354");
    QString family;
    for (int i = 0; i < 40; ++i)
        family += QStringLiteral("👩‍👩‍👧‍👦🏳️‍🌈");
    const QString lines = QStringLiteral("line\n").repeated(60);
    return {
        url,
        QStringLiteral("日本語の文章を長く書いてみます。").repeated(20),
        QStringLiteral("Zoë's café — 日本語 😀"),
        QStringLiteral("ภาษาไทยไม่มีช่องว่างระหว่างคำ").repeated(25),
        QStringLiteral("العربيةبدونمسافات").repeated(30),
        QStringLiteral("हिन्दीक्षत्रज्ञ").repeated(40),
        QStringLiteral("한국어띄어쓰기없이").repeated(40),
        zalgo,
        family,
        lines,
        QStringLiteral("word ").repeated(4000),
        QString(QChar(u'W')).repeated(3000),
        QStringLiteral("x"),
    };
}

class PageLayoutSettlesTest : public LibraryViewFixture {
protected:
    // A library of the first `count` texts in every part of it, and a long
    // error in the banner.
    void makeLibrary(qsizetype count)
    {
        const QStringList texts = hostileTexts().mid(0, count);
        AppSnapshot snapshot;
        for (qsizetype i = 0; i < texts.size(); ++i) {
            const QString& text = texts.at(i);
            snapshot.history.append(record(text, 1.5 + i));
            snapshot.vocabulary.append(entry(text.left(400) + QString::number(i),
                text.left(300) + QString::number(i), { text.left(200) + QStringLiteral("alias") + QString::number(i) }));
            Snippet snippet;
            snippet.trigger = text.left(300) + QString::number(i);
            snippet.content = text;
            snapshot.snippets.append(snippet);
        }
        snapshot.scratchpad = texts.join(QLatin1Char('\n'));
        writeLibrary(QJsonDocument(snapshot.toJson()).toJson());
        makeStore();
        store().setErrorMessage(texts.first());
    }

    // Lets the view lay itself out: passes of the event loop until one
    // passes without a resize or a layout request.
    static void settle(LayoutWatch& watch, const QString& where)
    {
        watch.nextPass();
        for (int pass = 0; pass < 60; ++pass) {
            QApplication::processEvents();
            ASSERT_EQ(watch.runaway(), QString()) << where.toStdString() << ": a layout that sets itself off";
            if (watch.nextPass())
                return;
        }
        FAIL() << where.toStdString() << ": still laying out after 60 passes";
    }

    // Shows every page of the library at each size, switched to once the
    // window is shown, and again as the window is resized; each comes to
    // rest, and a scrolling page shows its bar exactly when there is more
    // to see.
    void expectEveryPageSettles(const QList<QSize>& sizes)
    {
        LayoutWatch watch;
        for (const TovPage page : allTovPages()) {
            ContentView view(store());
            view.resize(sizes.first());
            view.show();
            settle(watch, QStringLiteral("Home"));
            view.setPage(page);
            for (const QSize& size : sizes) {
                const QString where
                    = QStringLiteral("%1 at %2×%3").arg(rawValue(page)).arg(size.width()).arg(size.height());
                view.resize(size);
                settle(watch, where);
                if (HasFatalFailure())
                    return;
                if (size.height() == ContentView::minimumHeight && size.width() < 1600)
                    saveScreenshot(view, QStringLiteral("settled-%1-%2").arg(rawValue(page)).arg(size.width()));
                auto* area = qobject_cast<QScrollArea*>(view.currentPageView());
                if (!area)
                    continue;
                const QScrollBar* bar = area->verticalScrollBar();
                EXPECT_EQ(bar->maximum(), std::max(0, area->widget()->height() - area->viewport()->height()))
                    << where.toStdString();
                EXPECT_EQ(bar->isVisible(), bar->maximum() > 0) << where.toStdString();
            }
        }
    }
};

// A few texts make pages about as tall as the window, where whether the
// page scrolls turns on a few pixels: every height, at the narrowest, the
// usual and the widest windows.
TEST_F(PageLayoutSettlesTest, PagesAboutAsTallAsTheWindowSettleAtEveryHeight)
{
    makeLibrary(3);
    QList<QSize> sizes;
    for (const int width : { 950, 1120, 1600 }) {
        for (int height = ContentView::minimumHeight; height <= 1000; height += 4)
            sizes.append({ width, height });
    }
    expectEveryPageSettles(sizes);
}

// Every generated text at once, from the narrowest window to the widest.
TEST_F(PageLayoutSettlesTest, LongPagesOfHostileTextsSettleAtEveryWidth)
{
    makeLibrary(hostileTexts().size());
    QList<QSize> sizes;
    for (const int height : { ContentView::minimumHeight, 760, 1000 }) {
        for (int width = 950; width <= 1600; width += 50)
            sizes.append({ width, height });
    }
    expectEveryPageSettles(sizes);
}

} // namespace
