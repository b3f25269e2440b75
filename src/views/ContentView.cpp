/*
 * Builds the main window's two columns once in the constructor, then keeps them in step with the
 * store through its signals: message changes refill the banner, history changes update the History
 * row's count, and store or settings changes recolour the status card. Sidebar rows are kept in a
 * map by page and call setPage, which swaps the single live page widget for a new one.
 */
#include "views/ContentView.h"

#include "app/AppStore.h"
#include "views/AppBrandIcon.h"
#include "views/TovFocus.h"
#include "views/TovFont.h"
#include "views/TovDictionaryView.h"
#include "views/TovGround.h"
#include "views/TovHistoryView.h"
#include "views/TovHomeView.h"
#include "views/TovLabel.h"
#include "views/TovMessageBanner.h"
#include "views/TovPalette.h"
#include "views/TovScratchpadView.h"
#include "views/TovSettingsView.h"
#include "views/TovSidebarButton.h"
#include "views/TovSnippetsView.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// The status card's dot: a circle of 6 in the given colour.
class Dot : public QWidget {
public:
    explicit Dot(QWidget* parent = nullptr)
        : QWidget(parent)
    {
        setFixedSize(6, 6);
    }

    QColor color() const { return m_color; }
    void setColor(const QColor& color)
    {
        m_color = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    QColor m_color;
};

// The sidebar's scrolling area: the scroll bar, when the window is too low
// for the sidebar's rows, comes beside the sidebar rather than taking room
// from its content.
class SidebarArea : public QScrollArea {
public:
    explicit SidebarArea(QWidget* parent)
        : QScrollArea(parent)
    {
        // The scroll bar's own Show and Hide events are watched because the area's width must
        // change whenever the bar appears or goes.
        verticalScrollBar()->installEventFilter(this);
        fitWidth();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == verticalScrollBar() && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
            fitWidth();
        return QScrollArea::eventFilter(watched, event);
    }

private:
    void fitWidth()
    {
        const QScrollBar* bar = verticalScrollBar();
        // isVisibleTo(this) asks whether the bar would show once the area is shown, so the width
        // is right even before the window is on screen; e.g. 216 plus a bar hinting 12 gives 228,
        // and 216 without it.
        setFixedWidth(ContentView::sidebarWidth + (bar->isVisibleTo(this) ? bar->sizeHint().width() : 0));
    }
};

// The light palette of the whole window: ink text, accent tint, whatever the
// desktop's own colour scheme.
QPalette windowPalette(QPalette palette)
{
    // Active and Inactive get the same colours, so the window looks the same with or without
    // focus; roles not set here keep the values of the palette passed in.
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive }) {
        palette.setColor(group, QPalette::WindowText, TovPalette::ink());
        palette.setColor(group, QPalette::Text, TovPalette::ink());
        palette.setColor(group, QPalette::ButtonText, TovPalette::ink());
        palette.setColor(group, QPalette::Window, TovPalette::canvas());
        palette.setColor(group, QPalette::Base, Qt::white);
        palette.setColor(group, QPalette::AlternateBase, TovPalette::canvas());
        palette.setColor(group, QPalette::Button, TovPalette::canvas());
        palette.setColor(group, QPalette::Highlight, TovPalette::accent());
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
        palette.setColor(group, QPalette::Link, TovPalette::accent());
        palette.setColor(group, QPalette::PlaceholderText, TovPalette::withOpacity(TovPalette::muted(), 0.8));
        palette.setColor(group, QPalette::ToolTipBase, Qt::white);
        palette.setColor(group, QPalette::ToolTipText, TovPalette::ink());
    }
    // Disabled text of every kind is ink at 35% opacity, while the grounds stay as in the enabled
    // groups.
    const QColor faded = TovPalette::withOpacity(TovPalette::ink(), 0.35);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, faded);
    palette.setColor(QPalette::Disabled, QPalette::Text, faded);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, faded);
    palette.setColor(QPalette::Disabled, QPalette::Window, TovPalette::canvas());
    palette.setColor(QPalette::Disabled, QPalette::Base, Qt::white);
    palette.setColor(QPalette::Disabled, QPalette::Button, TovPalette::canvas());
    return palette;
}

} // namespace

ContentView::ContentView(AppStore& store, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
{
    setObjectName(QStringLiteral("contentView"));
    setPalette(windowPalette(palette()));
    setMinimumSize(minimumWidth, minimumHeight);

    auto* divider = new TovGround(TovPalette::line(), 0, this);
    divider->setFixedWidth(1);

    auto* detail = new TovGround(TovPalette::canvas(), 0, this);
    detail->setObjectName(QStringLiteral("detailColumn"));
    m_detail = new QVBoxLayout(detail);
    m_detail->setContentsMargins(0, 0, 0, 0);
    m_detail->setSpacing(0);
    m_banner = new TovMessageBanner(detail);
    m_banner->hide();
    m_detail->addWidget(m_banner);

    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(makeSidebarArea());
    root->addWidget(divider);
    root->addWidget(detail, 1);

    // The banner's dismissal goes through the store rather than hiding the banner, so the store's
    // message signals decide what is shown next.
    connect(m_banner, &TovMessageBanner::dismissed, this, &ContentView::dismissBanner);
    connect(&m_store, &AppStore::errorMessageChanged, this, &ContentView::showBanner);
    connect(&m_store, &AppStore::statusMessageChanged, this, &ContentView::showBanner);
    connect(&m_store, &AppStore::historyChanged, this, &ContentView::showHistoryCount);
    // Both changed and settingsChanged refresh the status card, since its state depends on the
    // recording flag, the shortcut and the language chosen in the settings.
    connect(&m_store, &AppStore::changed, this, &ContentView::showRecordingState);
    connect(&m_store, &AppStore::settingsChanged, this, &ContentView::showRecordingState);

    showBanner();
    showHistoryCount();
    showRecordingState();
    // The page view is made last because selecting its row needs every sidebar button to be in the
    // map already, where at() would throw for a missing page.
    m_pageView = makePageView(m_page);
    m_detail->addWidget(m_pageView, 1);
    m_sidebarButtons.at(m_page)->setSelected(true);
}

// The sidebar scrolls on its own when the window is lower than its rows (a
// small or scaled screen), so that the Settings row stays reachable.
QWidget* ContentView::makeSidebarArea()
{
    auto* area = new SidebarArea(this);
    area->setObjectName(QStringLiteral("sidebarArea"));
    area->setFrameShape(QFrame::NoFrame);
    area->setFocusPolicy(Qt::NoFocus);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A resizable widget lets the sidebar grow to the viewport's full height, so its expanding
    // spacer pushes the status card and Settings row to the bottom when there is room; the bar
    // appears only when the rows no longer fit.
    area->setWidgetResizable(true);
    QPalette ground = area->palette();
    ground.setColor(QPalette::Window, TovPalette::sidebar());
    area->setPalette(ground);
    // The viewport is filled with the sidebar colour, so no other ground shows around the sidebar
    // while it scrolls.
    area->viewport()->setAutoFillBackground(true);
    area->setWidget(makeSidebar());
    return area;
}

QWidget* ContentView::makeSidebar()
{
    auto* sidebar = new TovGround(TovPalette::sidebar(), 0, this);
    sidebar->setObjectName(QStringLiteral("sidebar"));
    sidebar->setFixedWidth(sidebarWidth);
    auto* layout = new QVBoxLayout(sidebar);
    layout->setContentsMargins(16, 0, 16, 0);
    layout->setSpacing(0);

    // Brand.
    auto* brand = new QHBoxLayout;
    brand->setSpacing(10);
    brand->addWidget(new AppBrandIcon(40, sidebar), 0, Qt::AlignVCenter);
    auto* names = new QVBoxLayout;
    names->setSpacing(1);
    names->addWidget(new TovLabel(
        tr("Tovaly"), TovFont::system(18, QFont::Bold, TovFont::Design::Rounded), sidebar));
    // The tagline's letters are spaced out as far as the desktop's font lets
    // the whole line fit beside the icon.
    const int taglineRoom = sidebarWidth - 2 * 16 - 40 - 10;
    const QString tagline = tr("LESS TYPING. MORE YOU.");
    // Example: the room is 216 minus 2 times 16, minus 40, minus 10, which is 134. Tracking starts
    // at 1.2 and falls by 0.1 until the tagline measures at most 134, or until it reaches zero,
    // which in floating point can end a hair below zero.
    qreal tracking = 1.2;
    while (tracking > 0 && QFontMetrics(TovFont::tracked(8, QFont::DemiBold, tracking)).horizontalAdvance(tagline) > taglineRoom)
        tracking -= 0.1;
    // qMax clamps that last step, so the font never gets negative tracking.
    names->addWidget(new TovLabel(tagline, TovFont::tracked(8, QFont::DemiBold, qMax(0.0, tracking)), TovPalette::muted(), sidebar));
    brand->addLayout(names, 1);
    layout->addSpacing(28);
    layout->addLayout(brand);
    layout->addSpacing(38);

    auto* section
        = new TovLabel(tr("WORKSPACE"), TovFont::tracked(9, QFont::DemiBold, 1.6), TovPalette::muted(), sidebar);
    section->setContentsMargins(12, 0, 0, 0);
    layout->addWidget(section);
    layout->addSpacing(12);

    // Settings is skipped here and added at the bottom instead, so each page from allTovPages gets
    // exactly one button.
    for (TovPage page : allTovPages()) {
        if (page != TovPage::settings)
            makeSidebarButton(page, layout);
    }

    layout->addSpacerItem(new QSpacerItem(0, 24, QSizePolicy::Minimum, QSizePolicy::Expanding));
    layout->addWidget(makeStatusCard());
    layout->addSpacing(16);
    makeSidebarButton(TovPage::settings, layout);

    auto* footnote = new TovLabel(tr("Made for your train of thought."), TovFont::system(10), TovPalette::muted(), sidebar);
    footnote->setContentsMargins(12, 0, 0, 0);
    footnote->setWordWrap(true);
    layout->addSpacing(18);
    layout->addWidget(footnote);
    layout->addSpacing(22);
    return sidebar;
}

QWidget* ContentView::makeStatusCard()
{
    auto* card = new TovGround(TovPalette::withOpacity(Qt::white, 0.5), 12, this);
    card->setObjectName(QStringLiteral("statusCard"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(9);

    auto* state = new QHBoxLayout;
    state->setSpacing(6);
    auto* dot = new Dot(card);
    dot->setObjectName(QStringLiteral("statusDot"));
    // m_statusDot is held as a plain QWidget; showRecordingState and statusDotColor cast it back
    // to Dot, which holds because it is only ever made here.
    m_statusDot = dot;
    m_statusText = new TovLabel({}, TovFont::system(11, QFont::Medium), card);
    m_statusText->setObjectName(QStringLiteral("statusText"));
    state->addWidget(dot, 0, Qt::AlignVCenter);
    state->addWidget(m_statusText, 1, Qt::AlignVCenter);
    layout->addLayout(state);

    m_statusShortcut = new TovLabel({}, TovFont::system(12, QFont::Medium), TovPalette::muted(), card);
    m_statusShortcut->setObjectName(QStringLiteral("statusShortcut"));
    m_statusShortcut->setWordWrap(true);
    layout->addWidget(m_statusShortcut);
    return card;
}

TovSidebarButton* ContentView::makeSidebarButton(TovPage page, QVBoxLayout* layout)
{
    auto* button = new TovSidebarButton(page, layout->parentWidget());
    button->setObjectName(QStringLiteral("page.") + rawValue(page));
    // page is captured by value, so each row selects its own page.
    connect(button, &TovSidebarButton::clicked, this, [this, page] { setPage(page); });
    m_sidebarButtons[page] = button;
    layout->addWidget(button);
    layout->addSpacing(4);
    return button;
}

TovSidebarButton* ContentView::sidebarButton(TovPage page) const
{
    return m_sidebarButtons.at(page);
}

void ContentView::setPage(TovPage page)
{
    // Rows are reselected even when the page does not change, so a click on the current row still
    // leaves exactly that row marked.
    for (auto& [rowPage, button] : m_sidebarButtons)
        button->setSelected(rowPage == page);
    // The same page with a live view is left alone. If the QPointer has gone null because the view
    // was destroyed elsewhere, the page is made again.
    if (page == m_page && m_pageView)
        return;
    m_page = page;
    // The old page may be the sender of this call (a button of its own), so
    // it goes once the event loop comes round; it is hidden at once.
    if (m_pageView) {
        // The focus goes to the page's row rather than wherever Qt would pass
        // it on from the hidden page (a ring on an unrelated control).
        if (QWidget* focused = focusWidget(); focused && m_pageView->isAncestorOf(focused))
            m_sidebarButtons.at(page)->setFocus(Qt::OtherFocusReason);
        m_pageView->hide();
        // Removing it from the layout at once leaves the stretch to the new page, even though the
        // old widget lives on until deleteLater runs.
        m_detail->removeWidget(m_pageView);
        m_pageView->deleteLater();
    }
    m_pageView = makePageView(page);
    m_detail->addWidget(m_pageView, 1);
    m_pageView->show();
    emit pageChanged(page);
}

QWidget* ContentView::makePageView(TovPage page)
{
    switch (page) {
    case TovPage::home:
        return new TovHomeView(m_store, [this] { setPage(TovPage::history); }, this);
    case TovPage::history:
        return new TovHistoryView(m_store, this);
    case TovPage::dictionary:
        return new TovDictionaryView(m_store, this);
    case TovPage::snippets:
        return new TovSnippetsView(m_store, this);
    case TovPage::scratchpad:
        return new TovScratchpadView(m_store, this);
    case TovPage::settings:
        return new TovSettingsView(m_store, this);
    }
    Q_UNREACHABLE();
    return nullptr;
}

// The error when there is one (even an empty text), else the status, else nothing.
void ContentView::showBanner()
{
    // Both messages are optionals, so an empty text still counts as present. For an error the
    // third argument is always true; for a status it is whatever isStatusFailure reports.
    if (const auto& error = m_store.errorMessage()) {
        m_banner->setMessage(*error, true, true);
        m_banner->show();
    } else if (const auto& status = m_store.statusMessage()) {
        m_banner->setMessage(*status, false, m_store.isStatusFailure());
        m_banner->show();
    } else {
        m_banner->hide();
    }
}

// Clears the message that the banner shows; a held status then takes the
// place of a dismissed error.
void ContentView::dismissBanner()
{
    // Which message to clear follows the banner's own isError flag, so it is the one on screen.
    // The banner is not hidden here; it follows the store's message signals.
    if (m_banner->isError())
        m_store.setErrorMessage(std::nullopt);
    else
        m_store.setStatusMessage(std::nullopt);
}

void ContentView::showRecordingState()
{
    const bool recording = m_store.isRecording();
    // Without the shortcut Tovaly is not ready the usual way: the card says
    // so and where a dictation starts instead.
    const bool hotkey = m_store.isHotkeyRegistered();
    // The states are checked in order, recording first. E.g. recording while the shortcut is
    // unregistered shows Listening to you with the accent dot, while the line below still says to
    // use the microphone on Home.
    QColor dot = TovPalette::successText();
    QString state = tr("Ready when you are");
    if (recording) {
        dot = TovPalette::accent();
        state = tr("Listening to you");
    } else if (!m_store.isLanguageInstalled(m_store.settings().languageIdentifier)) {
        // A dictation now would fail for want of its language.
        dot = TovPalette::failureText();
        state = tr("Language not installed");
    } else if (!hotkey) {
        dot = TovPalette::failureText();
        state = tr("Shortcut unavailable");
    }
    static_cast<Dot*>(m_statusDot)->setColor(dot);
    m_statusText->setText(state);
    // The shortcut line depends on the shortcut alone, whatever state was chosen above; the key
    // names are set in a monospaced face, the fallback in the normal one.
    if (hotkey) {
        m_statusShortcut->setText(tr("Hold Ctrl Alt Space"));
        m_statusShortcut->setFont(TovFont::system(12, QFont::Medium, TovFont::Design::Monospaced));
    } else {
        m_statusShortcut->setText(tr("Use the microphone on Home"));
        m_statusShortcut->setFont(TovFont::system(12, QFont::Medium));
    }
}

void ContentView::keyPressEvent(QKeyEvent* event)
{
    // Anything TovFocus does not handle goes to QWidget's handler, which lets the event reach the
    // parent.
    if (!TovFocus::pressFocusedButton(*this, *event))
        QWidget::keyPressEvent(event);
}

QColor ContentView::statusDotColor() const
{
    return static_cast<Dot*>(m_statusDot)->color();
}

void ContentView::showHistoryCount()
{
    const qsizetype count = m_store.history().size();
    // A count of zero gives an empty text rather than 0; e.g. 3 entries show 3.
    m_sidebarButtons.at(TovPage::history)->setCount(count > 0 ? QString::number(count) : QString());
}
