/*
 * Shows the setup walkthrough for AppStore's setup step. The footer buttons change that step in
 * the store, and the store's step and permission signals call showStep. showStep updates the
 * counter, the pills and the buttons, and rebuilds the page only when the step or its permission
 * state has changed. While the view is shown, a store timer asks the store to refresh the
 * permissions; showEvent starts it and hideEvent stops it. A store error, or a status that the
 * store marks as a failure, appears in a banner, and dismissing the banner clears that message in
 * the store. The practice text lives in m_practice, so it survives page rebuilds, and it is
 * cleared each time the view is shown anew.
 */
#include "views/OnboardingView.h"

#include "app/AppStore.h"
#include "views/AppBrandIcon.h"
#include "views/PermissionActionBar.h"
#include "views/PermissionPanelIllustration.h"
#include "views/TovBorderedButtonStyle.h"
#include "views/TovFocus.h"
#include "views/TovFont.h"
#include "views/TovGround.h"
#include "views/TovIcons.h"
#include "views/TovLabel.h"
#include "views/TovLayout.h"
#include "views/TovMessageBanner.h"
#include "views/TovPalette.h"
#include "views/TovPlainButton.h"
#include "views/TovSymbolView.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>

using namespace std::chrono_literals;

namespace {

constexpr int kHeaderBottom = 18;
constexpr int kPillSpacing = 8;
constexpr int kPillVerticalPadding = 9;
constexpr qreal kPillCornerRadius = 9;
constexpr int kPageVerticalPadding = 20;
constexpr int kFailureTop = 14;
constexpr int kFooterTop = 20;
constexpr int kNoteTop = 12;
constexpr int kBadgeSpacing = 12;
constexpr int kPracticeHeight = 80;
constexpr int kPracticePadding = 8;
constexpr int kSymbolSpacing = 5;

// A text that wraps onto as many lines as the width needs.
TovLabel* wrappingLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    // Callers pass a default-constructed, invalid QColor to keep the label's default text colour.
    auto* label = color.isValid() ? new TovLabel(text, font, color, parent) : new TovLabel(text, font, parent);
    label->setWordWrap(true);
    return label;
}

// The heading and detail at the top of a page.
QWidget* titleBlock(const QString& heading, const QString& detail, QWidget* parent)
{
    auto* block = new QWidget(parent);
    block->setObjectName(QStringLiteral("pageTitle"));
    QVBoxLayout* layout = TovLayout::column(10, block);
    // The {} colour leaves the heading in the palette's text colour.
    auto* title = wrappingLabel(heading, TovFont::system(27, QFont::DemiBold, TovFont::Design::Rounded), {}, block);
    title->setObjectName(QStringLiteral("pageHeading"));
    auto* text = wrappingLabel(detail, TovFont::system(13), TovPalette::muted(), block);
    text->setObjectName(QStringLiteral("pageDetail"));
    layout->addWidget(title);
    layout->addWidget(text);
    return block;
}

// One numbered step: the number on a round tile, then its heading and detail.
QWidget* instruction(int number, const QString& heading, const QString& detail, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("instruction"));
    auto* layout = TovLayout::row(12, row);

    // A corner radius of 13 on a 26 by 26 tile makes it a circle.
    auto* tile = new TovGround(TovPalette::sidebar(), 13, row);
    tile->setFixedSize(26, 26);
    auto* tileLayout = new QVBoxLayout(tile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    auto* digits = new TovLabel(QString::number(number), TovFont::system(12, QFont::DemiBold), tile);
    digits->setAlignment(Qt::AlignCenter);
    tileLayout->addWidget(digits);
    // Top alignment keeps the number level with the heading when the detail wraps onto more lines.
    layout->addWidget(tile, 0, Qt::AlignTop);

    auto* texts = new QWidget(row);
    QVBoxLayout* textLayout = TovLayout::column(3, texts);
    textLayout->addWidget(wrappingLabel(heading, TovFont::system(13, QFont::DemiBold), {}, texts));
    textLayout->addWidget(wrappingLabel(detail, TovFont::system(12), TovPalette::muted(), texts));
    // The stretch of 1 gives the texts all the width the tile does not take, so they wrap against
    // the row's edge.
    layout->addWidget(texts, 1, Qt::AlignTop);
    return row;
}

// What a permission page says. The picture of a settings page with a
// switch for Tovaly is drawn only where such a switch grants the permission.
struct PermissionPageText {
    QString name;
    QString title;
    QString detail;
    // The picture's pane, symbol and the settings section that holds it;
    // no pane: no picture.
    QString panel;
    QString symbol;
    QString section;
    QString hint;
    // Left out when empty.
    QString note;
};

// A permission page: its title block, the picture of the settings pane that
// grants the permission, a hint and a smaller note.
QWidget* permissionPage(const PermissionPageText& text)
{
    // The page has no parent here; showStep inserts it into the page layout, which reparents it,
    // and showStep deletes it on the next rebuild.
    auto* page = new QWidget;
    page->setObjectName(text.name);
    QVBoxLayout* layout = TovLayout::column(16, page);
    layout->addWidget(titleBlock(text.title, text.detail, page));
    // An empty panel name means no illustration, as for speech, pasting and an allowed microphone.
    if (!text.panel.isEmpty())
        layout->addWidget(new PermissionPanelIllustration(text.panel, text.symbol, text.section, page));
    auto* hintLabel = wrappingLabel(text.hint, TovFont::system(12), {}, page);
    hintLabel->setObjectName(QStringLiteral("permissionHint"));
    layout->addWidget(hintLabel);
    if (!text.note.isEmpty()) {
        auto* note = wrappingLabel(text.note, TovFont::system(11), TovPalette::muted(), page);
        note->setObjectName(QStringLiteral("permissionNote"));
        layout->addWidget(note);
    }
    return page;
}

} // namespace

OnboardingView::OnboardingView(AppStore& store, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_poll(store.createTimer())
{
    setObjectName(QStringLiteral("onboarding"));
    QPalette colours = palette();
    colours.setColor(QPalette::Window, TovPalette::canvas());
    colours.setColor(QPalette::WindowText, TovPalette::ink());
    colours.setColor(QPalette::Text, TovPalette::ink());
    colours.setColor(QPalette::Highlight, TovPalette::accent());
    colours.setColor(QPalette::HighlightedText, Qt::white);
    setPalette(colours);
    setAutoFillBackground(true);

    // The frame must exist before the connections below, since they use m_failure and the slots
    // touch the widgets it creates.
    buildFrame();
    // Each tick only asks the store to re-read the permissions; any change comes back through the
    // granted signals connected below.
    connect(m_poll.get(), &ClockTimer::timeout, this, [this] { m_store.refreshPermissions(); });
    connect(&m_store, &AppStore::setupStepChanged, this, &OnboardingView::showStep);
    // All three permission signals rerun showStep, which rebuilds the page only if the current
    // step's allowed state changed, and otherwise just refreshes the practice badges.
    for (auto signal : { &AppStore::microphoneGrantedChanged, &AppStore::speechGrantedChanged,
             &AppStore::accessibilityGrantedChanged })
        connect(&m_store, signal, this, &OnboardingView::showStep);
    connect(&m_store, &AppStore::errorMessageChanged, this, &OnboardingView::showFailure);
    connect(&m_store, &AppStore::statusMessageChanged, this, &OnboardingView::showFailure);
    // The banner clears the store's error or its status depending on which kind it is showing, so
    // a dismissal does not drop the other message.
    connect(m_failure, &TovMessageBanner::dismissed, this, [this] {
        if (m_failure->isError())
            m_store.setErrorMessage(std::nullopt);
        else
            m_store.setStatusMessage(std::nullopt);
    });
    // Fills the banner and the first page from the store's present state before the view is first
    // shown.
    showFailure();
    showStep();
    // Before the window is placed, screen() may be null and the size falls back to screenlessArea;
    // showEvent sizes the view again for its screen.
    setFixedSize(guideSize());
}

OnboardingView::~OnboardingView() = default;

const QStringList& OnboardingView::steps()
{
    // The list is built once, on the first call. Its order matches SetupStep's raw values:
    // showStep lights pill i when i equals the current raw value.
    static const QStringList labels { tr("Welcome"), tr("Microphone"), tr("Speech"), tr("Pasting"), tr("Try it") };
    return labels;
}

int OnboardingView::step() const
{
    return rawValue(m_store.setupStep());
}

void OnboardingView::setStep(int step)
{
    // A raw value outside the steps, such as -1 or 5, becomes the welcome step.
    m_store.setSetupStep(setupStepFromRawValue(step).value_or(SetupStep::welcome));
}

// Keeps 60 px of width and 80 px of height free on the visible area, never above largestGuideSize
// and never below minimumGuideSize. The minimum wins on a small screen: with an area 600 high, the
// height is 520 unless the minimum is larger.
QSize OnboardingView::guideSize(std::optional<QSize> visibleArea)
{
    const QSize area = visibleArea.value_or(screenlessArea);
    const int width = std::min(largestGuideSize.width(), area.width() - 60);
    const int height = std::min(largestGuideSize.height(), area.height() - 80);
    return { std::max(width, minimumGuideSize.width()), std::max(height, minimumGuideSize.height()) };
}

QSize OnboardingView::guideSize() const
{
    const QScreen* shownOn = screen();
    // Uses the screen's available geometry, which excludes panels, and has no screen before the
    // window is placed.
    return guideSize(shownOn ? std::optional(shownOn->availableGeometry().size()) : std::nullopt);
}

bool OnboardingView::isPolling() const
{
    return m_poll->isActive();
}

void OnboardingView::buildFrame()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(0);

    // Header: brand and title at the leading edge, the step counter at the trailing one.
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, kHeaderBottom);
    header->setSpacing(8);
    header->addWidget(new AppBrandIcon(24, this));
    header->addWidget(new TovLabel(
        tr("TOVALY · GETTING STARTED"), TovFont::tracked(11, QFont::DemiBold, 1), TovPalette::muted(), this));
    header->addStretch(1);
    m_counter = new TovLabel({}, TovFont::system(12), TovPalette::muted(), this);
    m_counter->setObjectName(QStringLiteral("stepCounter"));
    header->addWidget(m_counter);
    layout->addLayout(header);

    // One pill per step, sharing the row's width equally.
    auto* pills = TovLayout::row(kPillSpacing);
    for (const QString& label : steps()) {
        auto* pill = new TovGround(TovPalette::sidebar(), kPillCornerRadius, this);
        // An Ignored horizontal policy with stretch 1 makes every pill the same width, whatever
        // the length of its label.
        pill->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        auto* pillLayout = new QVBoxLayout(pill);
        pillLayout->setContentsMargins(4, kPillVerticalPadding, 4, kPillVerticalPadding);
        auto* text = new TovLabel(label, TovFont::system(11, QFont::Medium), pill);
        text->setAlignment(Qt::AlignCenter);
        pillLayout->addWidget(text);
        pills->addWidget(pill, 1);
        m_pills.append(pill);
        m_pillLabels.append(text);
    }
    layout->addLayout(pills);

    // A failure the main window's banner reports (the library, the
    // shortcut) would be hidden behind the walkthrough: it shows here too.
    m_failure = new TovMessageBanner(this);
    m_failure->setObjectName(QStringLiteral("walkthroughFailure"));
    layout->addSpacing(kFailureTop);
    layout->addWidget(m_failure);

    // The page scrolls; everything below it stays in view.
    m_pageArea = new QScrollArea(this);
    m_pageArea->setObjectName(QStringLiteral("pageArea"));
    m_pageArea->setFrameShape(QFrame::NoFrame);
    // Resizable contents make the holder follow the viewport's width, so the wrapping labels break
    // lines instead of scrolling sideways.
    m_pageArea->setWidgetResizable(true);
    TovLayout::scrollVertically(m_pageArea);
    // Without an automatic fill the canvas colour set on this view shows through the scroll area.
    m_pageArea->viewport()->setAutoFillBackground(false);
    auto* pageHolder = new QWidget;
    pageHolder->setAutoFillBackground(false);
    m_pageLayout = new QVBoxLayout(pageHolder);
    m_pageLayout->setContentsMargins(0, kPageVerticalPadding, 0, kPageVerticalPadding);
    m_pageLayout->setSpacing(0);
    // The trailing stretch keeps short pages at the top; showStep inserts each page at index 0,
    // above it.
    m_pageLayout->addStretch(1);
    m_pageArea->setWidget(pageHolder);
    layout->addWidget(m_pageArea, 1);

    // The permission buttons sit outside the scroll area, so they stay in view however long the
    // page is.
    m_permissionControls = new PermissionActionBar(m_store, this);
    layout->addWidget(m_permissionControls);

    auto* divider = new TovGround(TovPalette::line(), 0, this);
    divider->setFixedHeight(1);
    layout->addWidget(divider);

    // Footer.
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(0, kFooterTop, 0, 0);
    footer->setSpacing(8);
    m_setUpLater = new TovPlainButton({}, tr("Set up later"), TovFont::system(13), TovPalette::muted(), this);
    m_setUpLater->setObjectName(QStringLiteral("setUpLater"));
    m_back = new QPushButton(tr("Back"), this);
    m_back->setObjectName(QStringLiteral("back"));
    TovBorderedButtonStyle::apply(m_back);
    m_back->setFont(TovFont::system(13));
    m_main = new QPushButton(this);
    m_main->setObjectName(QStringLiteral("continue"));
    TovBorderedButtonStyle::apply(m_main, TovBorderedButtonStyle::Look::prominent);
    m_main->setFont(TovFont::system(13));
    // Return moves on wherever no other button has the focus.
    m_main->setDefault(true);
    footer->addWidget(m_setUpLater);
    footer->addStretch(1);
    footer->addWidget(m_back);
    footer->addWidget(m_main);
    layout->addLayout(footer);

    auto* note = new TovLabel(tr("Reopen this walkthrough anytime in Settings → Open setup guide."),
        TovFont::system(10), TovPalette::muted(), this);
    note->setAlignment(Qt::AlignCenter);
    layout->addSpacing(kNoteTop);
    layout->addWidget(note);

    // Set up later ends the setup on any step, with no further checks here.
    connect(m_setUpLater, &QAbstractButton::clicked, this, [this] { m_store.finishSetup(); });
    // Back is hidden on the first step, so step() - 1 is not negative when clicked.
    connect(m_back, &QPushButton::clicked, this, [this] { setStep(step() - 1); });
    // On the last step the main button finishes the setup instead of moving on.
    connect(m_main, &QPushButton::clicked, this, [this] {
        if (step() == lastStep())
            m_store.finishSetup();
        else
            setStep(step() + 1);
    });
}

// Shows the store's step: counter, pills, page and buttons.
void OnboardingView::showStep()
{
    const SetupStep current = m_store.setupStep();
    const int number = rawValue(current);
    // Raw values count from 0, so the third step (raw 2) reads "3 of" stepCount().
    m_counter->setText(tr("%1 of %2").arg(number + 1).arg(stepCount()));
    for (int i = 0; i < m_pills.size(); ++i) {
        const bool isCurrent = i == number;
        m_pills[i]->setColor(isCurrent ? TovPalette::accent() : TovPalette::sidebar());
        m_pillLabels[i]->setTextColor(isCurrent ? QColor(Qt::white) : TovPalette::muted());
    }
    // The Back button is hidden on the first step.
    m_back->setVisible(number > 0);
    m_main->setText(number == lastStep() ? tr("Start using Tovaly") : tr("Continue"));

    // A permission page says what holds for its permission now: it is made
    // again when that changes.
    const std::optional<PermissionActionBar::Permission> permission
        = PermissionActionBar::permission(m_store, current);
    const std::optional<bool> allowed = permission ? std::optional(permission->allowed) : std::nullopt;
    // A page that is still right is kept, with its focus, scroll position and practice field; only
    // the badges can have changed.
    if (m_shownStep == current && m_shownAllowed == allowed) {
        showBadges();
        return;
    }
    m_shownStep = current;
    m_shownAllowed = allowed;
    // These pointers point into the old page, so they are reset before it is deleted; makePage
    // refills them when it builds the practice page.
    m_practiceField = nullptr;
    m_badges.clear();
    if (m_page) {
        // The page is removed from the layout before it is deleted, so the layout holds no item
        // for a deleted widget.
        m_pageLayout->removeWidget(m_page);
        delete m_page;
    }
    // The new page is built for the store's current step and takes the place of the old one at the
    // top of the holder.
    m_page = makePage(current);
    m_pageLayout->insertWidget(0, m_page);
    showBadges();
}

QWidget* OnboardingView::makePage(SetupStep step)
{
    // Every step except practice returns from its own case; practice, and any value not matched,
    // falls through to the practice page.
    switch (step) {
    case SetupStep::welcome:
        return makeWelcomePage();
    case SetupStep::microphone: {
        // The sound settings list the applications that record, each with
        // its switch; the desktop asks nothing, so an allowed microphone
        // needs no picture and no request.
        const bool allowed = m_store.microphoneGranted();
        PermissionPageText text;
        text.name = QStringLiteral("permissionPage");
        text.title = tr("Give your voice a way in.");
        text.detail = allowed ? tr("Your microphone is ready: Tovaly records only while you dictate.")
                              : tr("Click Allow microphone below, then choose Allow if your desktop asks.");
        // The picture is shown only while the microphone is not allowed and the store reports a
        // privacy settings page for this step.
        if (!allowed && m_store.hasPrivacySettings(step)) {
            text.panel = tr("Microphone");
            text.symbol = QStringLiteral("mic.fill");
            text.section = tr("Sound");
        }
        text.hint = tr("If Tovaly hears nothing, open Settings → Sound, choose your microphone as the input and check "
                       "that it is not muted.");
        if (allowed) {
            text.note = tr("Your desktop lets the applications you start use the microphone without asking; keep "
                           "Tovaly switched on in its sound settings.");
        }
        return permissionPage(text);
    }
    case SetupStep::speech: {
        // Recognition runs here and no settings page has a switch for it.
        const bool allowed = m_store.speechGranted();
        PermissionPageText text;
        text.name = QStringLiteral("permissionPage");
        text.title = tr("Let this computer turn speech into text.");
        text.detail = allowed ? tr("Speech recognition is ready. It runs on this computer, so your audio never "
                                   "leaves it.")
                              : tr("Click Allow Speech Recognition, then choose Allow if your desktop asks. "
                                   "Recognition runs on this computer, so your audio never leaves it.");
        text.hint = tr("Recognition uses the speech model installed on this computer. If dictation fails, check the "
                       "microphone in Settings → Sound.");
        if (allowed)
            text.note = tr("Nothing is sent anywhere, so speech recognition needs no permission of its own.");
        return permissionPage(text);
    }
    case SetupStep::accessibility: {
        // Pasting depends on the session, not on a switch in the settings:
        // there is nothing to grant, only what holds on this desktop to say.
        const QString unavailable = m_store.pasteUnavailableReason();
        PermissionPageText text;
        text.name = QStringLiteral("accessibilityPage");
        text.title = tr("Put the words at your cursor.");
        if (unavailable.isEmpty()) {
            text.detail = tr("Tovaly gives the focus back to the text field you chose and pastes there. Your desktop "
                             "lets it do so without asking.");
            text.hint = tr("Automatic pasting works in an X11 session, where your desktop lets Tovaly paste without "
                           "asking. Under Wayland, Tovaly copies and you paste.");
            text.note = tr("If the text does not arrive, the status says why; the text is on the clipboard either "
                           "way.");
        } else {
            text.detail = tr("Automatic pasting is not available here: %1. Tovaly copies each dictation, and you "
                             "paste it with Ctrl+V (Shift+Insert in a terminal).")
                              .arg(unavailable);
            text.hint = tr("Nothing in Tovaly or in Settings turns it on: it works in an X11 session whose X server "
                           "has the XTEST extension, as X servers normally do.");
        }
        return permissionPage(text);
    }
    case SetupStep::practice:
        break;
    }
    return makePracticePage();
}

QWidget* OnboardingView::makeWelcomePage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("welcomePage"));
    QVBoxLayout* layout = TovLayout::column(20, page);
    layout->addSpacing(12);
    layout->addWidget(new AppBrandIcon(72, page));
    layout->addWidget(titleBlock(tr("A few minutes. A lot less typing."),
        tr("Let’s set up your microphone, on-device speech recognition, and pasting at your cursor."), page));
    layout->addWidget(
        instruction(1, tr("Allow your microphone"), tr("Capture your voice only when you start a recording."), page));
    layout->addWidget(instruction(
        2, tr("Allow Speech Recognition"), tr("Turn your recording into text, right here on this computer."), page));
    // The third item depends on whether pasting is available, in the same way as the pasting page
    // does.
    layout->addWidget(m_store.pasteUnavailableReason().isEmpty()
            ? instruction(3, tr("Paste at your cursor"), tr("Tovaly inserts the text into the field you chose."), page)
            : instruction(3, tr("Paste it yourself"),
                  tr("Automatic pasting is not available on this desktop: Tovaly copies, and you paste."), page));
    // The closing line is muted and wraps, under the three numbered items.
    layout->addWidget(wrappingLabel(tr("You choose each permission in a system prompt or Settings. This guide doesn’t "
                                       "start a recording."),
        TovFont::system(12), TovPalette::muted(), page));
    return page;
}

QWidget* OnboardingView::makePracticePage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("practicePage"));
    QVBoxLayout* layout = TovLayout::column(16, page);
    // Whether the shortcut is registered chooses every text on the page: hold and release when it
    // is, the Home microphone button when it is not.
    const bool hotkey = m_store.isHotkeyRegistered();
    layout->addWidget(titleBlock(hotkey ? tr("Hold. Speak. Release.") : tr("Click. Speak. Click."),
        hotkey ? tr("Try dictating into the practice field below, or use any text field in another app.")
               : tr("Once this guide is closed, dictate from Home and paste the text where you need it."),
        page));

    auto* badges = TovLayout::row(kBadgeSpacing);
    // The order microphone, speech, pasting must match the order of the allowed array in
    // showBadges.
    for (const QString& text : { tr("Microphone"), tr("Speech"), tr("Pasting") }) {
        const Badge badge = makeBadge(text, page);
        auto* pair = new QHBoxLayout;
        pair->setSpacing(kSymbolSpacing);
        pair->addWidget(badge.symbol);
        pair->addWidget(badge.text);
        badges->addLayout(pair);
        m_badges.append(badge);
    }
    // The stretch keeps the three badges together at the leading edge instead of spreading them
    // across the row.
    badges->addStretch(1);
    layout->addLayout(badges);

    layout->addWidget(instruction(1, tr("Click in a text field"), tr("This is where your words will go."), page));
    if (hotkey) {
        layout->addWidget(instruction(2, tr("Hold Control + Alt + Space and speak"),
            tr("A mini waveform and timer show that you’re recording. Keep holding through pauses."), page));
        layout->addWidget(instruction(3, tr("Release the shortcut"),
            tr("Wait for transcription. Dictionary substitutions are applied before the final text is saved and "
               "pasted."),
            page));
    } else {
        // Without the shortcut a dictation starts only from a button.
        layout->addWidget(instruction(2, tr("Click the microphone on Home and speak"),
            tr("The shortcut could not be registered, so dictations start and finish with the microphone button "
               "once this guide is closed."),
            page));
        layout->addWidget(instruction(3, tr("Click it again to finish"),
            tr("Wait for transcription. The text is saved to your history and copied, ready to paste with Ctrl+V."),
            page));
    }

    m_practiceField = new QPlainTextEdit(page);
    m_practiceField->setObjectName(QStringLiteral("practiceField"));
    m_practiceField->setAccessibleName(tr("Practice dictation text field"));
    m_practiceField->setFont(TovFont::system(14));
    // 80 px of text plus 8 px of padding at the top and bottom gives a fixed height of 96 px.
    m_practiceField->setFixedHeight(kPracticeHeight + 2 * kPracticePadding);
    // Tab moves on, as in every other field: a dictation has no use for a tab.
    m_practiceField->setTabChangesFocus(true);
    // White in a rounded box with the line colour's outline, the text padded
    // inside; with the focus, the outline is the focus ring.
    const QColor& outline = TovPalette::line();
    // The focused border and padding add up to kPracticePadding, and so do the unfocused 1 px
    // border and padding of kPracticePadding - 1 (1 + 7 = 8). The text therefore does not move
    // when the focus ring appears; for example, a ring of 3 takes 5 px of padding.
    m_practiceField->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: white; color: %1; border: 1px solid rgba(%2, %3, %4, %5); "
                       "border-radius: 10px; padding: %6px; } "
                       "QPlainTextEdit:focus { border: %7px solid %8; padding: %9px; }")
            .arg(TovPalette::ink().name())
            .arg(outline.red())
            .arg(outline.green())
            .arg(outline.blue())
            .arg(outline.alpha())
            .arg(kPracticePadding - 1)
            .arg(TovFocus::ringWidth)
            .arg(TovPalette::focusRing().name())
            .arg(kPracticePadding - TovFocus::ringWidth));
    // Restores the text typed before the page was last rebuilt, for example after going Back and
    // then Continue.
    m_practiceField->setPlainText(m_practice);
    connect(m_practiceField, &QPlainTextEdit::textChanged, this,
        [this, field = m_practiceField] { m_practice = field->toPlainText(); });
    layout->addWidget(m_practiceField);

    layout->addWidget(wrappingLabel(hotkey
            ? tr("Click inside the box before holding the shortcut. Without paste access, use Ctrl+V after "
                 "transcription. You can also click the microphone on Home to start and finish a recording.")
            : tr("Without the shortcut, dictate from Home and paste the text into this box or any other field with "
                 "Ctrl+V."),
        TovFont::system(11), TovPalette::muted(), page));
    return page;
}

OnboardingView::Badge OnboardingView::makeBadge(const QString& text, QWidget* parent)
{
    Badge badge;
    badge.symbol = new TovSymbolView(QStringLiteral("circle"), TovIcons::boxForFontSize(11), {}, QFont::Normal, parent);
    badge.text = new TovLabel(text, TovFont::system(11), parent);
    badge.text->setObjectName(QStringLiteral("permissionBadge"));
    return badge;
}

// The practice page's badges follow the store's permission states.
void OnboardingView::showBadges()
{
    // Three badges exist only while the practice page is shown; on any other page this returns
    // without effect.
    if (m_badges.size() != 3)
        return;
    const bool allowed[3] = { m_store.microphoneGranted(), m_store.speechGranted(), m_store.accessibilityGranted() };
    for (int i = 0; i < 3; ++i) {
        const QColor& color = allowed[i] ? TovPalette::successText() : TovPalette::muted();
        m_badges[i].symbol->setSymbol(allowed[i] ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"));
        m_badges[i].symbol->setColor(color);
        m_badges[i].text->setTextColor(color);
    }
}

// The store's error, or a status that reports a failure; nothing else.
void OnboardingView::showFailure()
{
    // The error comes first; a status is shown only when the store marks it as a failure, and any
    // other status hides the banner.
    if (const auto& error = m_store.errorMessage()) {
        m_failure->setMessage(*error, true, true);
        m_failure->show();
    } else if (const auto& status = m_store.statusMessage(); status && m_store.isStatusFailure()) {
        m_failure->setMessage(*status, false, true);
        m_failure->show();
    } else {
        m_failure->hide();
    }
}

void OnboardingView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A spontaneous show, such as the window system restoring a minimised window, keeps the
    // practice text, the size and the polling as they were.
    if (event->spontaneous())
        return;
    // Shown anew: a fresh practice text, the size for this screen, the
    // walkthrough in front, and the permission states read now and every second.
    m_practice.clear();
    if (m_practiceField)
        m_practiceField->clear();
    // Sizes the view again now that it has a screen, since the constructor may have used
    // screenlessArea.
    setFixedSize(guideSize());
    window()->raise();
    window()->activateWindow();
    // Reads the permissions at once, rather than waiting for the first tick of the timer.
    m_store.refreshPermissions();
    m_poll->start(std::chrono::milliseconds(pollMilliseconds), true);
    // The keyboard starts at the button that moves on, so that Return works
    // at once.
    if (!isAncestorOf(focusWidget()))
        m_main->setFocus(Qt::OtherFocusReason);
}

void OnboardingView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Only a hide made by the application stops polling; a spontaneous hide, such as minimising,
    // keeps it running.
    if (!event->spontaneous())
        m_poll->stop();
}
