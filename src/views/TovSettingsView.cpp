/*
 * Builds the Settings page as one column: a header, titled cards and a footer, with each card
 * assembled from rows made by the helpers in the anonymous namespace. The widgets write into
 * AppStore only on user action: the switches through connectSwitch, the picker through
 * chooseLanguage, and the buttons through direct store calls. follow() is the single path from the
 * store back to the widgets. It runs once at the end of construction and again on each
 * AppStore::changed. The picker's item order must match languages(), because chooseLanguage and
 * follow both turn a picker index into a languages() entry.
 */
#include "views/TovSettingsView.h"

#include "app/AppStore.h"
#include "views/TovBorderedButtonStyle.h"
#include "views/TovCard.h"
#include "views/TovFont.h"
#include "views/TovGround.h"
#include "views/TovIcons.h"
#include "views/TovLabel.h"
#include "views/TovPageHeader.h"
#include "views/TovPalette.h"
#include "views/TovSwitch.h"
#include "views/TovSymbolView.h"
#include "views/TovTextBlock.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// Spacing in pixels: between the rows of a card, between a row's texts and its control (button
// rows versus switch rows), and between a symbol and its words.
constexpr int kCardRowSpacing = 20;
constexpr int kRowSpacing = 8;
constexpr int kToggleRowSpacing = 25;
constexpr int kSymbolSpacing = 6;

// Writes each flip of the switch into the one setting it stands for.
void connectSwitch(TovSwitch* toggle, bool AppSettings::*setting, AppStore& store, QObject* context)
{
    // The lambda keeps the store by reference and the member pointer by value. Each click reads
    // the whole settings, changes the one member, and writes everything back, so the other
    // settings keep the store's current values. Turning off smart punctuation, for example, writes
    // settings with only smartPunctuation set to false.
    QObject::connect(toggle, &TovSwitch::clicked, context, [&store, setting](bool on) {
        AppSettings settings = store.settings();
        settings.*setting = on;
        store.setSettings(settings);
    });
}

TovLabel* sectionTitle(const QString& text, QWidget* parent)
{
    // A small tracked, muted caption set above each card.
    auto* label = new TovLabel(text, TovFont::tracked(10, QFont::DemiBold, 1.6), TovPalette::muted(), parent);
    label->setObjectName(QStringLiteral("sectionTitle"));
    return label;
}

// A row of a card: the title over its wrapping detail, and the control at
// the trailing edge. `detail` receives the detail's label.
QWidget* settingRow(const QString& title, const QString& detail, QWidget* control, int spacing, QWidget* parent,
    TovLabel** detailLabel = nullptr)
{
    // The title column gets a stretch of 1, so the control is pushed to the trailing edge and the
    // detail text wraps in whatever width is left.
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);

    auto* label = new QWidget(row);
    auto* texts = new QVBoxLayout(label);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(5);
    texts->addWidget(new TovLabel(title, TovFont::system(13, QFont::Medium), label));
    auto* detailText = new TovLabel(detail, TovFont::system(11), TovPalette::muted(), label);
    // Without wrapping, a long detail would widen the row instead of flowing onto more lines.
    detailText->setWordWrap(true);
    texts->addWidget(detailText);
    if (detailLabel)
        *detailLabel = detailText;

    layout->addWidget(label, 1, Qt::AlignVCenter);
    // A null control yields a row of texts only, as the hotkey row has when no shortcut was
    // registered. A control is reparented into the row, since the helpers build buttons without a
    // parent.
    if (control) {
        control->setParent(row);
        layout->addWidget(control, 0, Qt::AlignVCenter);
    }
    return row;
}

// A card whose rows are separated by one-point lines.
TovCard* cardOfRows(const QList<QWidget*>& rows, QWidget* parent)
{
    // The content has no parent while it is built and is handed to the TovCard made at the end.
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kCardRowSpacing);
    // A divider goes only before rows after the first, so three rows get two dividers and a single
    // row gets none.
    for (int i = 0; i < rows.size(); ++i) {
        if (i > 0) {
            auto* divider = new TovGround(TovPalette::line(), 0, content);
            divider->setFixedHeight(1);
            layout->addWidget(divider);
        }
        rows[i]->setParent(content);
        layout->addWidget(rows[i]);
    }
    return new TovCard(content, parent);
}

QPushButton* pushButton(const QString& title, const char* name)
{
    // The button is made without a parent. The row or content it is added to sets the parent
    // later.
    auto* button = new QPushButton(title);
    button->setObjectName(QString::fromLatin1(name));
    TovBorderedButtonStyle::apply(button);
    button->setFont(TovFont::system(13));
    return button;
}

// A symbol before a text, both in one colour.
QWidget* symbolLabel(
    const QString& symbol, const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* label = new QWidget(parent);
    auto* layout = new QHBoxLayout(label);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kSymbolSpacing);
    // The symbol's box follows the font's pixel size, and a font heavier than Normal draws the
    // symbol in DemiBold. The 15-point DemiBold heading therefore gets a bold symbol, while the
    // 11-point status labels get normal ones.
    layout->addWidget(new TovSymbolView(symbol, TovIcons::boxForFontSize(font.pixelSize()), color,
        font.weight() > QFont::Normal ? QFont::DemiBold : QFont::Normal, label));
    // An invalid colour, such as the {} passed for the data card's heading, picks the TovLabel
    // constructor that takes no colour.
    auto* words = color.isValid() ? new TovLabel(text, font, color, label) : new TovLabel(text, font, label);
    layout->addWidget(words);
    layout->addStretch(1);
    // The row's accessible name is the words alone, leaving the symbol out.
    label->setAccessibleName(text);
    return label;
}

TovTextBlock* dataText(const QString& text, qreal size, qreal lineSpacing, QWidget* parent)
{
    // The data card's paragraphs share this muted text colour, which is set through the palette's
    // Text role.
    auto* block = new TovTextBlock(TovFont::system(size), lineSpacing, parent);
    QPalette colours = block->palette();
    colours.setColor(QPalette::Text, TovPalette::muted());
    block->setPalette(colours);
    block->setText(text);
    return block;
}

} // namespace

TovSettingsView::TovSettingsView(AppStore& store, QWidget* parent)
    : TovPageFrame(25, parent)
    , m_store(store)
{
    setObjectName(QStringLiteral("settingsPage"));
    QVBoxLayout* column = this->column();
    column->addWidget(new TovPageHeader(tr("Make yourself at home"), tr("Settings"),
        tr("A few thoughtful defaults. Adjust them to fit the way you work."), this));
    column->addWidget(sectionTitle(tr("DICTATION"), this));
    column->addWidget(makeDictationCard());
    column->addWidget(sectionTitle(tr("SHORTCUT & PERMISSIONS"), this));
    column->addWidget(makePermissionsCard());
    column->addWidget(sectionTitle(tr("YOUR DATA"), this));
    column->addWidget(makeDataCard());
    column->addWidget(makeFooter());

    // The connection is made before the first follow(), so no change of the store is missed. The
    // direct call fills every widget, since no changed signal has fired for this page yet.
    connect(&m_store, &AppStore::changed, this, &TovSettingsView::follow);
    follow();
}

const QList<QPair<QString, QString>>& TovSettingsView::languages()
{
    // A function-local static, built once on the first call and shared by every caller after that.
    static const QList<QPair<QString, QString>> entries {
        { QStringLiteral("English (Australia)"), QStringLiteral("en-AU") },
        { QStringLiteral("English (United States)"), QStringLiteral("en-US") },
        { QStringLiteral("English (United Kingdom)"), QStringLiteral("en-GB") },
        { QStringLiteral("Français"), QStringLiteral("fr-FR") },
        { QStringLiteral("Deutsch"), QStringLiteral("de-DE") },
        { QStringLiteral("Español"), QStringLiteral("es-ES") },
        { QStringLiteral("日本語"), QStringLiteral("ja-JP") },
    };
    return entries;
}

QWidget* TovSettingsView::makeDictationCard()
{
    // Kept in members because follow() enables and disables these buttons later.
    m_setupGuide = pushButton(tr("Open setup guide"), "openSetupGuide");
    m_preview = pushButton(tr("Preview mini window"), "previewMiniWindow");
    m_language = new QComboBox;
    m_language->setObjectName(QStringLiteral("recognitionLanguage"));
    m_language->setAccessibleName(tr("Recognition language"));
    m_language->setFixedWidth(pickerWidth);
    m_language->setFont(TovFont::system(13));
    // The picker is 4 pixels taller than the bordered buttons' minimum height.
    m_language->setMinimumHeight(TovBorderedButtonStyle::minimumHeight + 4);
    // The list pops up in a window of its own, which does not take the
    // main window's colours: the entry under the pointer or the keyboard is
    // marked in the accent there too.
    QPalette popup = m_language->view()->palette();
    // Only the Active and Inactive groups are set, and the Disabled group keeps the popup's own
    // colours.
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive }) {
        popup.setColor(group, QPalette::Highlight, TovPalette::accent());
        popup.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    m_language->view()->setPalette(popup);
    // Recognition never goes online: a language without a model here is
    // marked where it is chosen, before a dictation fails for it.
    for (const auto& [name, identifier] : languages()) {
        if (m_store.isLanguageInstalled(identifier)) {
            m_language->addItem(name, identifier);
            continue;
        }
        // For example, if fr-FR has no model, the entry reads "Français (not installed)" and
        // carries the reason as its tooltip and its accessible description.
        m_language->addItem(tr("%1 (not installed)").arg(name), identifier);
        const int index = m_language->count() - 1;
        const QString why = tr("Speech recognition for %1 is not installed on this computer.").arg(name);
        m_language->setItemData(index, why, Qt::ToolTipRole);
        m_language->setItemData(index, why, Qt::AccessibleDescriptionRole);
    }

    QList<QWidget*> rows {
        settingRow(tr("Getting started"), tr("Review permissions, visual instructions and hold-to-talk practice."),
            m_setupGuide, kRowSpacing, this),
        settingRow(tr("Recording mini window"),
            tr("A floating waveform and timer appear while you dictate, without moving your cursor."), m_preview,
            kRowSpacing, this),
        settingRow(tr("Recognition language"), tr("Choose the language you’ll speak."), m_language, kRowSpacing, this,
            &m_languageDetail),
    };
    m_smartPunctuation = new TovSwitch(tr("Smart punctuation"));
    m_smartPunctuation->setObjectName(QStringLiteral("smartPunctuation"));
    m_removeFillers = new TovSwitch(tr("Remove filler words"));
    m_removeFillers->setObjectName(QStringLiteral("removeFillers"));
    m_autoPaste = new TovSwitch(tr("Paste button recordings"));
    m_autoPaste->setObjectName(QStringLiteral("autoPaste"));
    rows.append(
        settingRow(tr("Smart punctuation"), tr("Capitalize the opening letter and add an ending period when needed."),
            m_smartPunctuation, kToggleRowSpacing, this));
    rows.append(settingRow(tr("Remove filler words"), tr("Clean up common fillers such as “um” and “uh”."),
        m_removeFillers, kToggleRowSpacing, this));
    // The detail text is left empty here, and follow() fills it through m_autoPasteDetail
    // according to whether pasting works.
    rows.append(settingRow(tr("Paste button recordings"), {}, m_autoPaste, kToggleRowSpacing, this, &m_autoPasteDetail));

    connect(m_setupGuide, &QPushButton::clicked, this, [this] { m_store.showSetupGuide(); });
    connect(m_preview, &QPushButton::clicked, this, [this] { m_store.previewRecordingIndicator(); });
    // QComboBox::activated fires only on a user's choice and not on the setCurrentIndex in
    // follow(), so showing the store's value never writes it back.
    connect(m_language, &QComboBox::activated, this, &TovSettingsView::chooseLanguage);
    connectSwitch(m_smartPunctuation, &AppSettings::smartPunctuation, m_store, this);
    connectSwitch(m_removeFillers, &AppSettings::removeFillers, m_store, this);
    connectSwitch(m_autoPaste, &AppSettings::autoPaste, m_store, this);
    return cardOfRows(rows, this);
}

QWidget* TovSettingsView::makePermissionsCard()
{
    m_microphone = pushButton(tr("Set up microphone"), "setUpMicrophone");
    m_refresh = pushButton(tr("Refresh"), "refreshPermissions");

    // The fixed shortcut as a key cap; none beside a shortcut that is not
    // available.
    TovGround* keys = nullptr;
    // The hotkey is checked once, when the card is built. If it is not registered, keys stays null
    // and the row gets no control, and the same check below picks that row's detail. Neither is
    // updated later.
    if (m_store.isHotkeyRegistered()) {
        keys = new TovGround(TovPalette::canvas(), 8);
        keys->setObjectName(QStringLiteral("shortcutKeys"));
        auto* keysLayout = new QHBoxLayout(keys);
        keysLayout->setContentsMargins(12, 9, 12, 9);
        keysLayout->addWidget(new TovLabel(
            tr("Ctrl  Alt  Space"), TovFont::system(13, QFont::Medium, TovFont::Design::Monospaced), keys));
    }

    // Pasting: a green mark where it works, a muted one where it cannot. On
    // this desktop there is nothing to grant: the session decides.
    auto* accessControl = new QWidget;
    // Both labels share one container, and follow() shows exactly one of them according to
    // accessibilityGranted().
    auto* accessLayout = new QHBoxLayout(accessControl);
    accessLayout->setContentsMargins(0, 0, 0, 0);
    m_accessibilityEnabled = symbolLabel(QStringLiteral("checkmark.circle.fill"), tr("Enabled"), TovFont::system(11),
        TovPalette::successText(), accessControl);
    m_accessibilityEnabled->setObjectName(QStringLiteral("accessibilityEnabled"));
    m_pasteUnavailable = symbolLabel(
        QStringLiteral("circle"), tr("Not available"), TovFont::system(11), TovPalette::muted(), accessControl);
    m_pasteUnavailable->setObjectName(QStringLiteral("pasteUnavailable"));
    accessLayout->addWidget(m_accessibilityEnabled);
    accessLayout->addWidget(m_pasteUnavailable);

    // The rows passed empty details are filled by follow() through the label pointers captured
    // here.
    const QList<QWidget*> rows {
        settingRow(tr("Microphone"), {}, m_microphone, kRowSpacing, this, &m_microphoneDetail),
        settingRow(tr("Hold to talk"),
            m_store.isHotkeyRegistered()
                ? tr("Hold to record. Release to transcribe and paste at your cursor.")
                : tr("Not available: the shortcut could not be registered. Start dictations from Home or the tray "
                     "menu."),
            keys, kRowSpacing, this),
        settingRow(tr("Speech recognition"), {}, m_refresh, kRowSpacing, this, &m_speechDetail),
        settingRow(tr("Pasting"), {}, accessControl, kRowSpacing, this, &m_accessibilityDetail),
    };

    // Opens the setup guide at its microphone step, while the dictation card's button opens it
    // with no step given.
    connect(m_microphone, &QPushButton::clicked, this, [this] { m_store.showSetupGuide(SetupStep::microphone); });
    connect(m_refresh, &QPushButton::clicked, this, [this] { m_store.refreshPermissions(); });
    return cardOfRows(rows, this);
}

QWidget* TovSettingsView::makeDataCard()
{
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(symbolLabel(
        QStringLiteral("lock.shield"), tr("Personal by design"), TovFont::system(15, QFont::DemiBold), {}, content));
    layout->addWidget(dataText(tr("Your history, dictionary, snippets, and scratchpad are stored locally in this "
                                  "computer’s application data folder. Tovaly does not require an account."),
        12, 4, content));
    layout->addWidget(dataText(tr("Recognition runs on this computer, so your speech never leaves it. Availability "
                                  "depends on the language and the speech models installed."),
        12, 4, content));
    layout->addWidget(dataText(tr("Audio is captured locally for the entire recording and removed after successful "
                                  "transcription. If transcription fails or the app quits while processing, the "
                                  "original audio is kept in Tovaly/Recovery in your data folder so your words can "
                                  "be recovered."),
        12, 4, content));

    // pushButton returns a button without a parent, so it is parented to the content by hand
    // before being added. Its visibility is set later by follow().
    m_showRecording = pushButton(tr("Show saved recording"), "showSavedRecording");
    m_showRecording->setParent(content);
    m_showRecording->setFont(TovFont::system(12));
    layout->addWidget(m_showRecording, 0, Qt::AlignLeft);
    connect(m_showRecording, &QPushButton::clicked, this, [this] { m_store.revealRecoveryAudio(); });

    // A one-pixel line that sets the last paragraph apart from the ones above it.
    auto* divider = new TovGround(TovPalette::line(), 0, content);
    divider->setFixedHeight(1);
    layout->addWidget(divider);
    layout->addWidget(dataText(tr("Tovaly is an independent implementation. Quenby’s cloud transcription, AI "
                                  "rewriting, accounts, and cross-device sync are not included."),
        11, 3, content));
    return new TovCard(content, this);
}

QWidget* TovSettingsView::makeFooter()
{
    auto* footer = new QWidget(this);
    auto* layout = new QHBoxLayout(footer);
    // Only a 10-pixel bottom margin, at the end of the page.
    layout->setContentsMargins(0, 0, 0, 10);
    layout->addWidget(
        new TovLabel(QStringLiteral("Tovaly"), TovFont::system(12, QFont::DemiBold, TovFont::Design::Rounded), footer));
    layout->addStretch(1);
    layout->addWidget(
        new TovLabel(tr("Your voice. Your workspace."), TovFont::system(11), TovPalette::muted(), footer));
    return footer;
}

// A user's choice from the picker. Only the listed identifiers are written.
void TovSettingsView::chooseLanguage(int index)
{
    // The guard drops index -1 (nothing selected) and any index past languages(). This relies on
    // the picker's items being in the same order as languages().
    if (index < 0 || index >= languages().size())
        return;
    AppSettings settings = m_store.settings();
    settings.languageIdentifier = languages().at(index).second;
    m_store.setSettings(settings);
}

// Shows the store's values. Nothing here writes back into the store.
void TovSettingsView::follow()
{
    const AppSettings& settings = m_store.settings();
    // An identifier that is none of the entries selects nothing.
    m_language->setCurrentIndex(m_language->findData(settings.languageIdentifier));
    // A language without a model here cannot be dictated in, which the row
    // also says while it is chosen. Asked again only when the choice
    // changes, not at every change of the store.
    if (!m_languageChecked || *m_languageChecked != settings.languageIdentifier) {
        m_languageChecked = settings.languageIdentifier;
        // The currentIndex() >= 0 test means an unknown identifier shows the default detail, and
        // the languages().at() below runs only with a valid index.
        const bool missing
            = m_language->currentIndex() >= 0 && !m_store.isLanguageInstalled(settings.languageIdentifier);
        m_languageDetail->setText(missing ? tr("Speech recognition for %1 is not installed on this computer. Choose "
                                               "an English entry to dictate.")
                                                .arg(languages().at(m_language->currentIndex()).first)
                                          : tr("Choose the language you’ll speak."));
        m_languageDetail->setTextColor(missing ? TovPalette::failureText() : TovPalette::muted());
    }
    // These set only the switches' shown state. A store change is written only from a click, in
    // connectSwitch.
    m_smartPunctuation->setChecked(settings.smartPunctuation);
    m_removeFillers->setChecked(settings.removeFillers);
    m_autoPaste->setChecked(settings.autoPaste);

    // The setup guide, preview and microphone buttons are off while the store is busy or
    // recording, and they come back on the next change once both flags are false.
    const bool idle = !m_store.isBusy() && !m_store.isRecording();
    m_setupGuide->setEnabled(idle);
    m_preview->setEnabled(idle);
    m_microphone->setEnabled(idle);

    m_microphoneDetail->setText(m_store.microphoneGranted() ? tr("Allowed. Voice recording is available.")
                                                            : tr("Access is needed before a recording can start."));
    m_speechDetail->setText(m_store.speechPermissionText());
    // The same flag sets the pasting row's detail, which of its two labels is visible, and the
    // auto-paste detail below.
    const bool trusted = m_store.accessibilityGranted();
    m_accessibilityDetail->setText(trusted ? tr("Enabled. Automatic insertion is available.")
                                           : tr("Not available: %1. Dictations are copied; paste them with Ctrl+V.")
                                                 .arg(m_store.pasteUnavailableReason()));
    m_accessibilityEnabled->setVisible(trusted);
    m_pasteUnavailable->setVisible(!trusted);
    m_autoPasteDetail->setText(trusted ? tr("Also paste recordings started by clicking. Hold-to-talk always pastes.")
                                       : tr("Also paste recordings started by clicking, where automatic paste is "
                                            "available. Here every recording is copied."));
    // The button appears only while the store reports a recovery recording path.
    m_showRecording->setVisible(m_store.recoveryAudioPath().has_value());
}

void TovSettingsView::showEvent(QShowEvent* event)
{
    TovPageFrame::showEvent(event);
    // Only a non-spontaneous show refreshes the permissions: one sent by Qt when the page is
    // shown, not one coming from the window system, such as restoring a minimized window.
    if (!event->spontaneous())
        m_store.refreshPermissions();
}
