/*
 * Builds the snippet editor sheet on TovEditorSheet: a trigger field and a boxed plain-text
 * editor, each in a titled group, both prefilled from the draft. Each edit writes into the sheet's
 * own copy of the draft and checks canSave again to enable or disable saving. save copies the
 * store's snippets and lets the draft write itself into that copy. Only on success does the list
 * go back to the store and the sheet close; on failure the draft's message is shown and the sheet
 * stays open.
 */
#include "views/TovSnippetEditor.h"

#include "app/AppStore.h"
#include "views/TovDocumentText.h"
#include "views/TovFont.h"
#include "views/TovLabel.h"
#include "views/TovOutlinedBox.h"
#include "views/TovPalette.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TovSnippetEditor::TovSnippetEditor(AppStore& store, SnippetEditorDraft draft, QWidget* parent)
    : TovEditorSheet(sheetWidth, draft.isNewSnippet() ? tr("Create a snippet") : tr("Edit snippet"),
          tr("Save snippet"), parent)
    , m_store(store)
    , m_draft(std::move(draft))
    , m_trigger(new QLineEdit(this))
    , m_content(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("snippetEditor"));

    m_trigger->setObjectName(QStringLiteral("snippetTrigger"));
    m_trigger->setPlaceholderText(tr("e.g. my signature"));
    m_trigger->setAccessibleName(tr("Snippet trigger"));
    m_trigger->setText(m_draft.trigger);
    addGroup(tr("When I say"), { m_trigger });

    // The text on a white rounded box of its own, padded 8.
    auto* box = new TovOutlinedBox(Qt::white, 8, 8, this);
    // 200 of text plus the box's 8 of padding above and below gives 216.
    box->setFixedHeight(contentHeight + 2 * 8);
    m_content->setObjectName(QStringLiteral("snippetText"));
    m_content->setFont(TovFont::system(13));
    // A zero document margin leaves the box's 8-pixel padding as the only inset.
    m_content->document()->setDocumentMargin(0);
    m_content->setAccessibleName(tr("Snippet text"));
    // Tab leaves the text for the buttons, as in the sheet's other fields.
    m_content->setTabChangesFocus(true);
    m_content->setPlainText(m_draft.content);
    box->addEditor(m_content);
    auto* hint = new TovLabel(
        tr("Edit or paste any text here, including multiple lines. Changes are applied only when you save."),
        TovFont::system(11), TovPalette::muted(), this);
    hint->setWordWrap(true);
    addGroup(tr("Write this instead"), { box, hint });

    // textEdited fires only on user edits, not on the setText above, so the prefill does not pass
    // through here.
    connect(m_trigger, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_draft.trigger = text;
        setSaveEnabled(m_draft.canSave());
    });
    // textChanged also fires for programmatic text, but it is connected after setPlainText, so the
    // prefill does not pass through here either.
    connect(m_content, &QPlainTextEdit::textChanged, this, [this] {
        m_draft.content = TovDocumentText::of(*m_content->document());
        setSaveEnabled(m_draft.canSave());
    });

    // Set once from the starting draft, since neither handler ran for the prefill.
    setSaveEnabled(m_draft.canSave());
    setInitialFocus(m_trigger);
    setReadingOrder({ m_trigger, m_content });
    // Runs after both groups are added, so the height covers them.
    fitHeight();
}

void TovSnippetEditor::save()
{
    // Nothing happens unless the draft can be saved.
    if (!m_draft.canSave())
        return;
    // The work is done on a copy, so a refused save leaves the store's list untouched.
    QList<Snippet> snippets = m_store.snippets();
    // A returned message means the save was refused; the draft and the fields keep what the user
    // typed.
    if (const std::optional<QString> message = m_draft.saveInto(snippets)) {
        setEditorError(*message);
        return;
    }
    m_store.setSnippets(std::move(snippets));
    accept();
}
