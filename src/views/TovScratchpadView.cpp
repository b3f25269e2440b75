/*
 * Builds the Scratchpad page and keeps its editor in step with the store's scratchpad text. Typing
 * goes from editorEdited() to the store's setScratchpad(), and scratchpadChanged leads to
 * showScratchpad(), which updates the word count and the buttons and replaces the editor's text
 * only when it differs and the change did not arrive during the view's own write. Two flags stop
 * the loop: m_settingText hides replacements made in code from editorEdited(), and m_writing marks
 * the store's echo. setEditorText() also applies the paragraph spacing and puts the cursor back.
 * Clearing goes through a single confirmation dialog held by a QPointer.
 */
#include "views/TovScratchpadView.h"

#include "app/AppStore.h"
#include "core/UnicodeText.h"
#include "views/TovConfirmationDialog.h"
#include "views/TovDocumentText.h"
#include "views/TovFocus.h"
#include "views/TovFont.h"
#include "views/TovIcons.h"
#include "views/TovLabel.h"
#include "views/TovLayout.h"
#include "views/TovOutlinedBox.h"
#include "views/TovPageHeader.h"
#include "views/TovPalette.h"
#include "views/TovSymbolLabel.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

TovScratchpadView::TovScratchpadView(AppStore& store, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
{
    setObjectName(QStringLiteral("scratchpadPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(spacing);

    layout->addWidget(new TovPageHeader(tr("A little room to think"), tr("Scratchpad"),
        tr("A quiet place to gather your words. Saved automatically on this computer."), this));

    auto* toolbar = new QHBoxLayout;
    toolbar->setSpacing(TovLayout::defaultSpacing);
    m_count = new TovLabel({}, TovFont::system(11), TovPalette::muted(), this);
    m_count->setObjectName(QStringLiteral("wordCount"));
    m_copy = new QPushButton(TovIcons::icon(QStringLiteral("doc.on.doc"), TovPalette::ink()), tr("Copy all"), this);
    m_copy->setObjectName(QStringLiteral("copyAll"));
    m_copy->setFont(TovFont::system(13));
    m_copy->setCursor(Qt::PointingHandCursor);
    m_clear = new QPushButton(tr("Clear…"), this);
    m_clear->setObjectName(QStringLiteral("clearScratchpad"));
    m_clear->setFont(TovFont::system(13));
    m_clear->setCursor(Qt::PointingHandCursor);
    // Only the Active and Inactive text colours become the failure colour; a disabled "Clear…"
    // keeps the palette's disabled colour.
    QPalette destructive = m_clear->palette();
    destructive.setColor(QPalette::Active, QPalette::ButtonText, TovPalette::failureText());
    destructive.setColor(QPalette::Inactive, QPalette::ButtonText, TovPalette::failureText());
    m_clear->setPalette(destructive);
    toolbar->addWidget(m_count, 0, Qt::AlignVCenter);
    toolbar->addStretch(1);
    toolbar->addWidget(m_copy, 0, Qt::AlignVCenter);
    toolbar->addWidget(m_clear, 0, Qt::AlignVCenter);
    layout->addLayout(toolbar);

    auto* box = new TovOutlinedBox(TovPalette::withOpacity(Qt::white, 0.9), 16, 20, this);
    m_editor = new QTextEdit(box);
    m_editor->setObjectName(QStringLiteral("scratchpadText"));
    // Only plain text is accepted, so formatting from pasted rich text never reaches the stored
    // text.
    m_editor->setAcceptRichText(false);
    m_editor->setFont(TovFont::system(15));
    // The document's default font is set too, so newly typed text and the placeholder use the same
    // face.
    m_editor->document()->setDefaultFont(TovFont::system(15));
    m_editor->document()->setDocumentMargin(5);
    m_editor->setPlaceholderText(tr("Start anywhere. A note, a draft, a passing thought…"));
    QPalette placeholder = m_editor->palette();
    // The placeholder colour is set in every colour group, so it is the same whether or not the
    // window is active.
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled })
        placeholder.setColor(group, QPalette::PlaceholderText, TovPalette::withOpacity(TovPalette::muted(), 0.7));
    m_editor->setPalette(placeholder);
    m_editor->setAccessibleName(tr("Scratchpad text"));
    m_editor->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    box->addEditor(m_editor);
    // A stretch of 1 gives the box all the height the header, toolbar and hint leave over.
    layout->addWidget(box, 1);

    layout->addWidget(new TovSymbolLabel(QStringLiteral("lightbulb"),
        tr("Copy a dictation from History and paste it here to keep working."), TovFont::system(11),
        TovPalette::muted(), this));

    connect(m_editor, &QTextEdit::textChanged, this, &TovScratchpadView::editorEdited);
    connect(&m_store, &AppStore::scratchpadChanged, this, &TovScratchpadView::showScratchpad);
    // Copying reads the store's text, which every edit has already written.
    connect(m_copy, &QPushButton::clicked, this, [this] { m_store.copyTranscript(m_store.scratchpad()); });
    connect(m_clear, &QPushButton::clicked, this, &TovScratchpadView::confirmClear);

    // Also an empty text: the lines typed into it take its spacing.
    setEditorText(m_store.scratchpad());
    // This fills in the word count and the buttons' state for the loaded text.
    showScratchpad();
}

QString TovScratchpadView::wordCountText(qsizetype count)
{
    // One gives "1 word"; every other count, zero included, gives "%1 words" with QString::number,
    // which never groups digits: 1234 gives "1234 words".
    return count == 1 ? tr("1 word") : tr("%1 words").arg(QString::number(count));
}

void TovScratchpadView::showScratchpad()
{
    const QString& text = m_store.scratchpad();
    // The store's echo of an edit is what the editor already shows: leaving
    // the editor alone keeps its cursor, selection and undo history.
    if (!m_writing && text != editorText())
        setEditorText(text);
    // The count is taken from the store's text, so it stays right even when the editor is left
    // alone.
    m_count->setText(wordCountText(UnicodeText::wordCount(text)));
    m_copy->setEnabled(!text.isEmpty());
    // Both buttons are disabled while the text is empty, since there is nothing to copy or clear.
    m_clear->setEnabled(!text.isEmpty());
}

void TovScratchpadView::editorEdited()
{
    // Changes made by setEditorText() are not edits and must not be written back to the store.
    if (m_settingText)
        return;
    // m_writing is set for the whole store write, so any scratchpadChanged emitted during it does
    // not reset the editor.
    m_writing = true;
    m_store.setScratchpad(editorText());
    m_writing = false;
}

QString TovScratchpadView::editorText() const
{
    return TovDocumentText::of(*m_editor->document());
}

void TovScratchpadView::setEditorText(const QString& text)
{
    m_settingText = true;
    // The anchor and position are saved first because setPlainText() moves the cursor.
    const QTextCursor previous = m_editor->textCursor();
    const int anchor = previous.anchor();
    const int position = previous.position();
    m_editor->setPlainText(text);

    // Every paragraph spaced 6 apart; paragraphs typed later take the format
    // of the one they are split from. Not an edit to undo.
    QTextDocument* document = m_editor->document();
    // With undo switched off, the spacing added next leaves no step in the undo history.
    document->setUndoRedoEnabled(false);
    QTextCursor all(document);
    all.select(QTextCursor::Document);
    QTextBlockFormat spacing;
    // LineDistanceHeight puts 6 pixels of extra space between lines.
    spacing.setLineHeight(lineSpacing, QTextBlockFormat::LineDistanceHeight);
    // Merging keeps the block's other attributes and changes only the line height.
    all.mergeBlockFormat(spacing);
    document->setUndoRedoEnabled(true);

    // The cursor stays where it was, as far as the new text reaches.
    const int end = document->characterCount() - 1;
    QTextCursor cursor(document);
    cursor.setPosition(qBound(0, anchor, end));
    // Setting the anchor and then the position with KeepAnchor rebuilds the selection: 10 to 20 in
    // a text now 15 characters long becomes 10 to 15.
    cursor.setPosition(qBound(0, position, end), QTextCursor::KeepAnchor);
    m_editor->setTextCursor(cursor);
    m_settingText = false;
}

void TovScratchpadView::confirmClear()
{
    // Only one question is asked at a time; a second "Clear…" while it is open does nothing.
    if (m_confirmation)
        return;
    auto* box = new TovConfirmationDialog(tr("Clear your scratchpad?"),
        tr("This removes the scratchpad text. This can’t be undone."), tr("Clear scratchpad"), this);
    box->setObjectName(QStringLiteral("confirmClearScratchpad"));
    // Deleted on close, after which the QPointer turns null and isConfirmingClear() becomes false.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->confirmButton()->setObjectName(QStringLiteral("confirmClear"));
    box->cancelButton()->setObjectName(QStringLiteral("cancelClear"));
    // Clearing the store makes scratchpadChanged empty the editor through showScratchpad() and
    // disable both buttons.
    connect(box, &TovConfirmationDialog::confirmed, this, [this] { m_store.setScratchpad(QString()); });
    // Back to "Clear", or to the text once there is nothing left to clear.
    connect(box, &QDialog::finished, this, [this, box] {
        // Once the text is cleared "Clear…" is disabled, so focus goes to the editor instead.
        QWidget* back = m_clear->isEnabled() ? static_cast<QWidget*>(m_clear) : m_editor;
        TovFocus::giveBack(*back, *box);
    });
    m_confirmation = box;
    // open() shows the dialog window-modal and returns at once; the answer comes through the
    // signals.
    box->open();
}

TovConfirmationDialog* TovScratchpadView::confirmation() const
{
    return m_confirmation;
}

bool TovScratchpadView::isConfirmingClear() const
{
    return m_confirmation != nullptr;
}
