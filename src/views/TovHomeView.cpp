/*
 * Builds the Home page from top to bottom: header, a dictation card, three statistic tiles, the
 * newest saved record and a footer about saving. The dictation card holds the microphone, the
 * state text and the live or finished transcript. Two slots keep the page current. showDictation
 * runs on every AppStore::changed and drives the card from the store's recording and busy flags,
 * audio level and displayed transcript. showTotals runs on historyChanged and fills the tiles and
 * the newest record. The make… helpers create the member widgets both slots use, so they must run
 * first; both "View history" buttons call the function passed to the constructor.
 */
#include "views/TovHomeView.h"

#include "app/AppStore.h"
#include "views/TovActivityIndicator.h"
#include "views/TovCard.h"
#include "views/TovEmptyState.h"
#include "views/TovFocus.h"
#include "views/TovFont.h"
#include "views/TovFormat.h"
#include "views/TovGround.h"
#include "views/TovIcons.h"
#include "views/TovLabel.h"
#include "views/TovLayout.h"
#include "views/TovPageHeader.h"
#include "views/TovPalette.h"
#include "views/TovPlainButton.h"
#include "views/TovShape.h"
#include "views/TovSymbolView.h"
#include "views/TovTextBlock.h"
#include "views/TovWaveform.h"

#include <QAbstractButton>
#include <QFocusEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <utility>

namespace {

// The state pill of the dictation card: a short capitalised text on a canvas capsule.
class Pill : public TovLabel {
public:
    explicit Pill(QWidget* parent)
        : TovLabel({}, TovFont::tracked(9, QFont::DemiBold, 1), parent)
    {
        // The margins leave room for the capsule around the text. The fixed size policy keeps the
        // pill as wide as its text instead of letting the row stretch it.
        setContentsMargins(10, 6, 10, 6);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        {
            // The painter sits in its own block, so it is destroyed before TovLabel::paintEvent
            // paints the text on the same widget.
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            // A radius of half the height makes both ends full half-circles: a 24-pixel-high pill
            // gets a radius of 12.
            painter.fillPath(TovShape::continuousRoundedRect(rect(), height() / 2.0), TovPalette::canvas());
        }
        TovLabel::paintEvent(event);
    }
};

// The big microphone button: a white symbol on an accent square with rounded
// corners and a soft accent shadow.
class MicrophoneButton : public QAbstractButton {
public:
    explicit MicrophoneButton(QWidget* parent)
        : QAbstractButton(parent)
    {
        // Fixed at 76 by 76; paintEvent's corner radius of 24 and the inset ring are sized against
        // this square.
        setFixedSize(side, side);
        setCursor(Qt::PointingHandCursor);
        // With TabFocus only, a click never takes the focus, so the focus ring appears only
        // through keyboard navigation.
        setFocusPolicy(Qt::TabFocus);
        // The shadow is an 18 % opaque accent, blurred 24 pixels and dropped 5 pixels down.
        auto* shadow = new QGraphicsDropShadowEffect(this);
        shadow->setColor(TovPalette::withOpacity(TovPalette::accent(), 0.18));
        shadow->setBlurRadius(24);
        shadow->setOffset(0, 5);
        setGraphicsEffect(shadow);
    }

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol)
    {
        // An unchanged symbol skips the repaint; showDictation sets the symbol on every store
        // change.
        if (symbol == m_symbol)
            return;
        m_symbol = symbol;
        update();
    }

    static constexpr int side = 76;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The opacity applies to everything painted after it, the symbol included: 0.5 when
        // disabled, 0.85 while pressed, otherwise full.
        if (!isEnabled())
            painter.setOpacity(0.5);
        else if (isDown())
            painter.setOpacity(0.85);
        painter.fillPath(TovShape::continuousRoundedRect(rect(), 24), TovPalette::accent());
        // The symbol box is sized for a 26-point symbol and centred on the button.
        const qreal box = TovIcons::boxForFontSize(26);
        QRectF symbolRect(0, 0, box, box);
        symbolRect.moveCenter(QRectF(rect()).center());
        TovIcons::paint(&painter, m_symbol, symbolRect, Qt::white, QFont::Medium);
        // The opacity goes back to 1 so the white ring stays fully visible while the button is
        // pressed. The ring is inset 3 pixels with a radius of 21, which is 24 − 3, so it follows
        // the button's corners.
        if (hasFocus() && m_keyboardFocus) {
            painter.setOpacity(1);
            painter.setPen(QPen(QColor(Qt::white), TovFocus::ringWidth));
            painter.drawPath(TovShape::strokeOutline(QRectF(rect()).adjusted(3, 3, -3, -3), 21, 2));
        }
    }

    void focusInEvent(QFocusEvent* event) override
    {
        m_keyboardFocus = TovFocus::cameByKeyboard(*this, *event);
        QAbstractButton::focusInEvent(event);
    }

    void focusOutEvent(QFocusEvent* event) override
    {
        m_keyboardFocus = false;
        QAbstractButton::focusOutEvent(event);
    }

private:
    QString m_symbol;
    bool m_keyboardFocus = false;
};

// Leaves the label alone when the text is unchanged, since showDictation runs on every store
// change, audio level updates among them.
void setText(QLabel* label, const QString& text)
{
    if (label->text() != text)
        label->setText(text);
}

} // namespace

// The function passed in is moved into m_showHistory and called by both "View history" buttons.
TovHomeView::TovHomeView(AppStore& store, std::function<void()> showHistory, QWidget* parent)
    : TovPageFrame(26, parent)
    , m_store(store)
    , m_showHistory(std::move(showHistory))
{
    setObjectName(QStringLiteral("homePage"));
    QWidget* content = columnWidget();
    column()->addWidget(new TovPageHeader(tr("Your voice, in writing"), tr("A little less typing."),
        tr("Speak naturally. Make room for your next good idea."), content));
    column()->addWidget(makeDictationCard());

    auto* statistics = new QWidget(content);
    auto* tiles = TovLayout::row(14, statistics);
    // Each tile has a stretch of 1, so the three tiles share the row's width equally.
    tiles->addWidget(makeStatistic(m_wordsValue, tr("WORDS CAPTURED"), QStringLiteral("text.alignleft")), 1);
    // With a library that could not be loaded nothing is saved this run: the
    // tile counts the thoughts all the same but does not call them saved.
    tiles->addWidget(makeStatistic(m_thoughtsValue,
                         m_store.isSavingEnabled() ? tr("THOUGHTS SAVED") : tr("THOUGHTS, NOT SAVED"),
                         QStringLiteral("tray")),
        1);
    tiles->addWidget(makeStatistic(m_timeValue, tr("TIME DICTATING"), QStringLiteral("waveform")), 1);
    // makeStatistic has stored each value label in these members by now, so they can be named
    // here.
    m_wordsValue->setObjectName(QStringLiteral("wordsCaptured"));
    m_thoughtsValue->setObjectName(QStringLiteral("thoughtsSaved"));
    m_timeValue->setObjectName(QStringLiteral("timeDictating"));
    column()->addWidget(statistics);
    column()->addWidget(makeLatestThoughts());
    column()->addWidget(makeFooter());

    // The dictation follows every change the store announces (the level and
    // the live text among them); the totals and the newest record only change
    // with the history.
    connect(&m_store, &AppStore::changed, this, &TovHomeView::showDictation);
    connect(&m_store, &AppStore::historyChanged, this, &TovHomeView::showTotals);
    // Both slots run once at the end, so every label has text before the page is first shown.
    showTotals();
    showDictation();
}

QWidget* TovHomeView::makeDictationCard()
{
    // The body is built without a parent and handed to the TovCard returned at the end.
    auto* body = new QWidget;
    auto* layout = TovLayout::column(24, body);

    // Title row.
    auto* titles = new QVBoxLayout;
    titles->setSpacing(6);
    m_headline = new TovLabel({}, TovFont::system(23, QFont::DemiBold, TovFont::Design::Rounded), body);
    m_headline->setObjectName(QStringLiteral("headline"));
    m_subtitle = new TovLabel({}, TovFont::system(12), TovPalette::muted(), body);
    m_subtitle->setObjectName(QStringLiteral("subtitle"));
    m_subtitle->setWordWrap(true);
    titles->addWidget(m_headline);
    titles->addWidget(m_subtitle);
    m_pill = new Pill(body);
    m_pill->setObjectName(QStringLiteral("statePill"));
    // The title column takes the spare width. The pill is aligned to the top, so it stays level
    // with the headline when the subtitle wraps onto more lines.
    auto* titleRow = TovLayout::row(12);
    titleRow->addLayout(titles, 1);
    titleRow->addWidget(m_pill, 0, Qt::AlignTop);
    layout->addLayout(titleRow);

    // Controls row.
    auto* microphone = new MicrophoneButton(body);
    microphone->setObjectName(QStringLiteral("microphoneButton"));
    m_microphone = microphone;
    // One button both starts and stops; the store's toggle decides which.
    connect(m_microphone, &QAbstractButton::clicked, this, [this] { m_store.toggleRecording(); });

    // Three alternative panels share one column; showDictation shows exactly one of them, chosen
    // by cardState.
    auto* status = new QWidget(body);
    auto* statusLayout = TovLayout::column(0, status);

    m_recordingStatus = new QWidget(status);
    auto* recording = TovLayout::column(10, m_recordingStatus);
    m_waveform = new TovWaveform(0, m_recordingStatus);
    recording->addWidget(m_waveform);
    recording->addWidget(new TovLabel(tr("Listening…"), TovFont::system(12), TovPalette::muted(), m_recordingStatus));

    m_busyStatus = new QWidget(status);
    auto* busy = TovLayout::row(10, m_busyStatus);
    busy->addWidget(new TovActivityIndicator(16, m_busyStatus), 0, Qt::AlignVCenter);
    busy->addWidget(new TovLabel(tr("Preparing your words…"), TovFont::system(13), m_busyStatus), 0, Qt::AlignVCenter);
    busy->addStretch(1);

    m_idleStatus = new QWidget(status);
    auto* idle = TovLayout::column(10, m_idleStatus);
    // Without the shortcut, only the click is offered.
    const bool hotkey = m_store.isHotkeyRegistered();
    auto* idleHint = new TovLabel(
        hotkey ? tr("Click to start, or hold") : tr("Click to start"), TovFont::system(12), TovPalette::muted(), m_idleStatus);
    idleHint->setObjectName(QStringLiteral("idleHint"));
    idle->addWidget(idleHint);
    if (hotkey) {
        idle->addWidget(new TovLabel(tr("Ctrl  Alt  Space"),
            TovFont::system(15, QFont::Medium, TovFont::Design::Monospaced), m_idleStatus));
    }

    for (QWidget* state : { m_recordingStatus, m_busyStatus, m_idleStatus })
        statusLayout->addWidget(state);

    // Shown only while recording; it asks the store to cancel rather than finish.
    m_cancel = new TovPlainButton({}, tr("Cancel"), TovFont::system(12), TovPalette::muted(), body);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_cancel->setPadding(QMargins(6, 4, 6, 4));
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { m_store.cancelRecording(); });

    auto* controls = TovLayout::row(24);
    controls->addWidget(m_microphone, 0, Qt::AlignVCenter);
    controls->addWidget(status, 0, Qt::AlignVCenter);
    controls->addStretch(1);
    controls->addWidget(m_cancel, 0, Qt::AlignVCenter);
    layout->addLayout(controls);

    // Transcript block.
    m_transcript = new TovGround(TovPalette::canvas(), 10, body);
    m_transcript->setObjectName(QStringLiteral("transcriptBlock"));
    auto* transcript = new QVBoxLayout(m_transcript);
    transcript->setContentsMargins(16, 16, 16, 16);
    transcript->setSpacing(12);
    m_transcriptText = new TovTextBlock(TovFont::system(15), 5, m_transcript);
    m_transcriptText->setObjectName(QStringLiteral("transcriptText"));
    transcript->addWidget(m_transcriptText);

    m_transcriptActions = new QWidget(m_transcript);
    auto* actions = new QHBoxLayout(m_transcriptActions);
    actions->setContentsMargins(0, 0, 0, 0);
    const QFont actionFont = TovFont::system(11, QFont::Medium);
    m_copyTranscript = new TovPlainButton(
        QStringLiteral("doc.on.doc"), tr("Copy text"), actionFont, TovPalette::accent(), m_transcriptActions);
    m_copyTranscript->setObjectName(QStringLiteral("copyTranscript"));
    auto* viewHistory
        = new TovPlainButton({}, tr("View history"), actionFont, TovPalette::accent(), m_transcriptActions);
    viewHistory->setObjectName(QStringLiteral("transcriptViewHistory"));
    actions->addWidget(m_copyTranscript);
    actions->addStretch(1);
    actions->addWidget(viewHistory);
    transcript->addWidget(m_transcriptActions);
    layout->addWidget(m_transcript);

    // Copies the store's displayed transcript at click time; showDictation disables the button
    // while the store is busy.
    connect(m_copyTranscript, &QAbstractButton::clicked, this,
        [this] { m_store.copyTranscript(m_store.displayedTranscript()); });
    connect(viewHistory, &QAbstractButton::clicked, this, [this] { m_showHistory(); });

    auto* card = new TovCard(body);
    card->setObjectName(QStringLiteral("dictationCard"));
    return card;
}

// value is an out-parameter: the value label is written into the caller's member, such as
// m_wordsValue, and the returned tile wraps the body in a TovCard.
QWidget* TovHomeView::makeStatistic(QLabel*& value, const QString& label, const QString& icon)
{
    auto* body = new QWidget;
    auto* layout = TovLayout::column(14, body);
    auto* iconRow = TovLayout::row(0);
    iconRow->addWidget(new TovSymbolView(icon, TovIcons::boxForFontSize(14), TovPalette::muted(), QFont::Normal, body));
    iconRow->addStretch(1);
    layout->addLayout(iconRow);
    value = new TovLabel({}, TovFont::system(26, QFont::Medium, TovFont::Design::Rounded), body);
    layout->addWidget(value);
    layout->addWidget(new TovLabel(label, TovFont::tracked(8, QFont::DemiBold, 1.2), TovPalette::muted(), body));
    return new TovCard(body);
}

// Holds two alternative cards, the newest record and an empty state; showTotals shows exactly one
// of them, depending on whether the history is empty.
QWidget* TovHomeView::makeLatestThoughts()
{
    m_latest = new QWidget;
    m_latest->setObjectName(QStringLiteral("latestThoughts"));
    auto* layout = TovLayout::column(26, m_latest);

    auto* header = TovLayout::row(12);
    header->addWidget(new TovLabel(tr("Your latest thoughts"), TovFont::system(17, QFont::DemiBold), m_latest));
    header->addStretch(1);
    auto* viewHistory = new TovPlainButton(
        {}, tr("View history"), TovFont::system(12, QFont::Medium), TovPalette::accent(), m_latest);
    viewHistory->setObjectName(QStringLiteral("latestViewHistory"));
    connect(viewHistory, &QAbstractButton::clicked, this, [this] { m_showHistory(); });
    header->addWidget(viewHistory, 0, Qt::AlignVCenter);
    layout->addLayout(header);

    auto* body = new QWidget;
    auto* record = TovLayout::column(15, body);
    auto* meta = TovLayout::row(8);
    m_latestDate = new TovLabel({}, TovFont::system(11), TovPalette::muted(), body);
    m_latestDate->setObjectName(QStringLiteral("latestDate"));
    m_latestWords = new TovLabel({}, TovFont::system(11), TovPalette::muted(), body);
    m_latestWords->setObjectName(QStringLiteral("latestWords"));
    meta->addWidget(m_latestDate);
    meta->addStretch(1);
    meta->addWidget(m_latestWords);
    record->addLayout(meta);
    m_latestText = new TovTextBlock(TovFont::system(14), 5, body);
    m_latestText->setObjectName(QStringLiteral("latestText"));
    // Long records are cut to at most four lines here.
    m_latestText->setMaximumLineCount(4);
    record->addWidget(m_latestText);
    m_copyLatest = new TovPlainButton(QStringLiteral("doc.on.doc"), tr("Copy text"),
        TovFont::system(11, QFont::Medium), TovPalette::accent(), body);
    m_copyLatest->setObjectName(QStringLiteral("copyLatest"));
    connect(m_copyLatest, &QAbstractButton::clicked, this, [this] {
        // Guarded, so a click never reads first() of an empty history; first() is the record shown
        // in this card.
        if (!m_store.history().isEmpty())
            m_store.copyTranscript(m_store.history().first().text);
    });
    record->addWidget(m_copyLatest, 0, Qt::AlignLeft);
    m_latestRecord = new TovCard(body, m_latest);
    m_latestRecord->setObjectName(QStringLiteral("latestRecord"));
    layout->addWidget(m_latestRecord);

    m_latestEmpty = new TovCard(new TovEmptyState(QStringLiteral("text.bubble"), tr("It starts with a thought."),
                                    tr("Your completed dictations will appear here. Tap the microphone above to "
                                       "make your first one.")),
        m_latest);
    m_latestEmpty->setObjectName(QStringLiteral("latestEmpty"));
    layout->addWidget(m_latestEmpty);
    return m_latest;
}

QWidget* TovHomeView::makeFooter()
{
    auto* footer = new QWidget;
    auto* layout = TovLayout::row(7, footer);
    // Read once, so the footer's symbol, colour and wording are fixed for the life of the page.
    const bool saving = m_store.isSavingEnabled();
    auto* symbol = new TovSymbolView(saving ? QStringLiteral("lock.shield") : QStringLiteral("exclamationmark.circle"),
        TovIcons::boxForFontSize(10), saving ? TovPalette::muted() : TovPalette::failureText(), QFont::Normal, footer);
    symbol->setObjectName(QStringLiteral("footerSymbol"));
    layout->addWidget(symbol);
    auto* text = new TovLabel(saving
            ? tr("Saved on this computer · Speech recognition runs on this computer")
            : tr("Not saved: the library file could not be read · Speech recognition runs on this computer"),
        TovFont::system(10), TovPalette::muted(), footer);
    text->setObjectName(QStringLiteral("footer"));
    layout->addWidget(text);
    layout->addStretch(1);
    return footer;
}

TovHomeView::CardState TovHomeView::cardState() const
{
    // Recording is checked before busy: a store that is both recording and busy reports recording.
    if (m_store.isRecording())
        return CardState::recording;
    if (m_store.isBusy())
        return CardState::busy;
    return CardState::idle;
}

QString TovHomeView::microphoneSymbol() const
{
    // m_microphone is only ever assigned the MicrophoneButton made in makeDictationCard, so the
    // cast holds.
    return static_cast<MicrophoneButton*>(m_microphone)->symbol();
}

QAbstractButton* TovHomeView::cancelButton() const
{
    return m_cancel;
}

QWidget* TovHomeView::transcriptBlock() const
{
    return m_transcript;
}

QAbstractButton* TovHomeView::copyTranscriptButton() const
{
    return m_copyTranscript;
}

QWidget* TovHomeView::latestRecordCard() const
{
    return m_latestRecord;
}

QWidget* TovHomeView::latestEmptyCard() const
{
    return m_latestEmpty;
}

QAbstractButton* TovHomeView::copyLatestButton() const
{
    return m_copyLatest;
}

void TovHomeView::showDictation()
{
    const CardState state = cardState();
    const bool recording = state == CardState::recording;
    // Busy is read from the store rather than derived from the state, so a store that is busy
    // while recording still disables the copy button.
    const bool busy = m_store.isBusy();

    setText(m_headline, recording ? tr("Go on. We’re listening.") : tr("Let your words flow."));
    // Four subtitles. Idle without the shortcut gives the click text; idle with it gives the hold
    // text. Recording by holding the shortcut gives the keep-holding text; any other recording
    // gives the finish text.
    if (!recording && !m_store.isHotkeyRegistered())
        setText(m_subtitle, tr("Click the microphone. Speak. Click again to finish."));
    else if (!recording)
        setText(m_subtitle, tr("Hold a shortcut. Speak. Release to paste."));
    else if (m_store.isHoldingToTalk())
        setText(m_subtitle, tr("Keep holding the shortcut. Release to transcribe and paste."));
    else
        setText(m_subtitle, tr("Speak clearly, then finish when you’re ready."));
    setText(m_pill, recording ? tr("● LIVE") : tr("DICTATION"));
    // The pill is accent-coloured while live and muted otherwise.
    static_cast<TovLabel*>(m_pill)->setTextColor(recording ? TovPalette::accent() : TovPalette::muted());

    auto* microphone = static_cast<MicrophoneButton*>(m_microphone);
    microphone->setSymbol(recording ? QStringLiteral("stop.fill") : QStringLiteral("mic.fill"));
    // False only when busy and not recording. Recording keeps the button enabled so it can stop;
    // busy while idle disables it.
    const bool enabled = !(busy && !recording);
    // Disabled while a start is prepared or the words are transcribed, the
    // button would pass the focus on (and the next Space would press what
    // follows it): the focus waits on the card instead and comes back to the
    // button, start or stop, once it can be pressed again.
    QWidget* card = microphone->parentWidget();
    // The focus has to move before setEnabled(false); disabling a focused widget would pass the
    // focus on to the next one.
    if (!enabled && microphone->hasFocus()) {
        m_microphoneFocusWaits = true;
        card->setFocus(Qt::OtherFocusReason);
    }
    microphone->setEnabled(enabled);
    // std::exchange clears the flag on every enabled pass. The focus comes back only if the card
    // still holds it, so a focus the user moved elsewhere meanwhile is left alone. The reason
    // follows WA_KeyboardFocusChange, so the ring reappears when the keyboard has been used in the
    // window.
    if (enabled && std::exchange(m_microphoneFocusWaits, false) && card->hasFocus())
        microphone->setFocus(window()->testAttribute(Qt::WA_KeyboardFocusChange) ? Qt::TabFocusReason : Qt::OtherFocusReason);
    microphone->setAccessibleName(recording ? tr("Finish dictation") : tr("Start dictation"));

    // The three states exclude each other, so exactly one panel is visible.
    m_recordingStatus->setVisible(state == CardState::recording);
    m_busyStatus->setVisible(state == CardState::busy);
    m_idleStatus->setVisible(state == CardState::idle);
    // The waveform is only fed while recording, so it keeps its last level while hidden.
    if (recording)
        m_waveform->setLevel(m_store.audioLevel());
    m_cancel->setVisible(recording);

    const QString transcript = m_store.displayedTranscript();
    const bool completed = m_store.hasCompletedTranscript();
    // The transcript block shows whenever there is text, live or finished. Its copy and history
    // actions show only once the transcript is complete.
    m_transcript->setVisible(!transcript.isEmpty());
    m_transcriptText->setText(transcript);
    m_transcriptActions->setVisible(completed);
    m_copyTranscript->setEnabled(!busy);

    // The latest-thoughts section gives way to a completed transcript: it is visible only while
    // there is none.
    m_latest->setVisible(!completed);
}

void TovHomeView::showTotals()
{
    const QList<TranscriptRecord>& history = m_store.history();
    // Words use grouped digits and the record count a plain number; the time goes through the
    // duration label.
    setText(m_wordsValue, TovFormat::groupedNumber(m_store.totalWords()));
    setText(m_thoughtsValue, TovFormat::plainNumber(history.size()));
    setText(m_timeValue, TovFormat::durationLabel(m_store.totalDuration()));

    // Exactly one of the two cards is visible, depending on whether the history is empty.
    m_latestRecord->setVisible(!history.isEmpty());
    m_latestEmpty->setVisible(history.isEmpty());
    // The detail labels are filled only when there is a record; for an empty history they keep
    // their previous text behind the hidden card.
    if (!history.isEmpty()) {
        const TranscriptRecord& newest = history.first();
        setText(m_latestDate, TovFormat::recordDate(newest.createdAt));
        setText(m_latestWords, TovFormat::wordsText(newest.wordCount()));
        m_latestText->setText(newest.text);
    }
}
