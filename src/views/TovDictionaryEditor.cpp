/*
 * Builds the dictionary entry sheet on TovEditorSheet: a preferred-name field, a scrolling list of
 * variant rows and an add button. Every edit goes straight into m_draft. Each row is tied to its
 * variant by the variant's id and kept in m_rowWidgets in the draft's order. After any add or
 * remove, variantsChanged() updates the remove buttons, the list height, the tab order and the
 * sheet height. save() reaches the store only when the draft yields an entry that is still
 * available.
 */
#include "views/TovDictionaryEditor.h"

#include "app/AppStore.h"
#include "views/TovFont.h"
#include "views/TovLabel.h"
#include "views/TovLayout.h"
#include "views/TovPalette.h"
#include "views/TovPlainButton.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

TovDictionaryEditor::TovDictionaryEditor(AppStore& store, DictionaryEditorDraft draft, QWidget* parent)
    : TovEditorSheet(sheetWidth,
          draft.isNewEntry() ? tr("One name. Many ways to hear it.") : tr("Edit name and variants"),
          tr("Save entry"), parent)
    , m_store(store)
    , m_draft(std::move(draft))
    , m_name(new QLineEdit(this))
    , m_list(new QScrollArea(this))
    , m_rowsWidget(new QWidget)
    , m_rows(new QVBoxLayout(m_rowsWidget))
    , m_add(new TovPlainButton(QStringLiteral("plus.circle"), tr("Add another variant"), TovFont::system(13),
          TovPalette::accent(), this))
{
    setObjectName(QStringLiteral("dictionaryEditor"));

    addRow(new TovLabel(tr("All variants below will become the same preferred name or phrase."),
        TovFont::system(12), TovPalette::muted(), this));

    m_name->setObjectName(QStringLiteral("preferredName"));
    m_name->setPlaceholderText(tr("e.g. Tesselyn"));
    m_name->setAccessibleName(tr("Preferred name or phrase"));
    // Filled once from the draft. setText does not emit textEdited, so only typing is copied back.
    m_name->setText(m_draft.replacement);
    addGroup(tr("Preferred name or phrase"), { m_name });

    m_list->setObjectName(QStringLiteral("variantList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setWidgetResizable(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes to the rows' fields, not to the list around them.
    m_list->setFocusPolicy(Qt::NoFocus);
    // Neither ground is filled, so the sheet's own background shows through the list.
    m_list->viewport()->setAutoFillBackground(false);
    m_rowsWidget->setAutoFillBackground(false);
    m_rows->setContentsMargins(0, 0, 4, 0);
    m_rows->setSpacing(10);
    m_rows->addStretch(1);
    m_list->setWidget(m_rowsWidget);
    // One row for each variant already in the draft, in the draft's order.
    for (const DictionaryVariantInput& variant : std::as_const(m_draft.variants))
        addRowWidget(variant);

    m_add->setObjectName(QStringLiteral("addVariant"));
    auto* hint = new TovLabel(tr("Enter spellings the speech recognizer actually writes. Sound-alike variants are "
                                 "matched as whole phrases; they are not guessed automatically. Leave variants empty "
                                 "to keep only the preferred spelling."),
        TovFont::system(11), TovPalette::muted(), this);
    hint->setWordWrap(true);
    addGroup(tr("Spoken / transcribed variants"), { m_list, m_add, hint });

    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_draft.replacement = text;
        setSaveEnabled(m_draft.canSave());
    });
    connect(m_add, &QAbstractButton::clicked, this, &TovDictionaryEditor::addVariant);
    // rangeChanged fires once the list's contents have their new extent, which is when
    // revealLastRow can reach the new end.
    connect(m_list->verticalScrollBar(), &QScrollBar::rangeChanged, this, &TovDictionaryEditor::revealLastRow);

    setSaveEnabled(m_draft.canSave());
    setInitialFocus(m_name);
    // Sizes the list and sets the tab order for the initial rows.
    variantsChanged();
}

QList<QLineEdit*> TovDictionaryEditor::variantFields() const
{
    QList<QLineEdit*> fields;
    for (const Row& row : m_rowWidgets)
        fields.append(row.field);
    return fields;
}

QList<TovPlainButton*> TovDictionaryEditor::removeButtons() const
{
    QList<TovPlainButton*> buttons;
    for (const Row& row : m_rowWidgets)
        buttons.append(row.remove);
    return buttons;
}

void TovDictionaryEditor::addRowWidget(const DictionaryVariantInput& variant)
{
    auto* widget = new QWidget(m_rowsWidget);
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(TovLayout::defaultSpacing);
    auto* field = new QLineEdit(variant.text, widget);
    field->setPlaceholderText(tr("e.g. tess a lin or tessa lynn"));
    field->setAccessibleName(tr("Recognized variant"));
    auto* remove = new TovPlainButton(QStringLiteral("minus.circle"), {}, TovFont::system(15), TovPalette::ink(), widget);
    remove->setAccessibleName(tr("Remove variant"));
    remove->setToolTip(tr("Remove variant"));
    layout->addWidget(field, 1);
    layout->addWidget(remove, 0, Qt::AlignVCenter);
    // Above the stretch that keeps the rows at the top.
    m_rows->insertWidget(m_rows->count() - 1, widget);
    // The row keeps the variant's id, so edits and removals still find their variant after earlier
    // rows are removed.
    m_rowWidgets.append({ variant.id, widget, field, remove });

    // The id is captured by value because variant refers into the draft's list, which later adds
    // and removes change.
    const QUuid id = variant.id;
    connect(field, &QLineEdit::textEdited, this, [this, id](const QString& text) { setVariantText(id, text); });
    connect(remove, &QAbstractButton::clicked, this, [this, id] { removeVariant(id); });
}

void TovDictionaryEditor::addVariant()
{
    m_draft.addVariant();
    // The draft creates the new variant, and the row is built from the last one.
    addRowWidget(m_draft.variants.constLast());
    variantsChanged();
    const Row& row = m_rowWidgets.constLast();
    row.field->setFocus(Qt::OtherFocusReason);
    // Past its greatest height the list scrolls to its end, where the new
    // row is, once it knows its new extent.
    const qsizetype rows = m_draft.variants.size();
    // When the height for all rows is less than the height for the earlier rows plus one row's
    // height, the list has stopped growing and the new row lies below the visible part.
    m_revealLastRow = DictionaryEditorDraft::variantListHeight(rows) < DictionaryEditorDraft::variantListHeight(rows - 1)
            + DictionaryEditorDraft::variantListHeight(1);
    // Called now in case the range is already final; otherwise rangeChanged calls it again.
    revealLastRow();
}

void TovDictionaryEditor::revealLastRow()
{
    if (!m_revealLastRow)
        return;
    QScrollBar* bar = m_list->verticalScrollBar();
    bar->setValue(bar->maximum());
    // The flag stays set until the bar has something to scroll, because the first call can come
    // before layout.
    if (bar->maximum() > 0)
        m_revealLastRow = false;
}

void TovDictionaryEditor::removeVariant(const QUuid& id)
{
    m_draft.removeVariant(id);
    // A pending reveal is dropped, since after a removal the list may not need to scroll.
    m_revealLastRow = false;
    for (qsizetype i = 0; i < m_rowWidgets.size(); ++i) {
        if (m_rowWidgets.at(i).id != id)
            continue;
        // The row's own button is still delivering its click.
        QWidget* widget = m_rowWidgets.takeAt(i).widget;
        // Taking the row out of the layout and hiding it removes it at once, while deleteLater
        // lets the click finish.
        m_rows->removeWidget(widget);
        widget->hide();
        widget->deleteLater();
        break;
    }
    variantsChanged();
}

void TovDictionaryEditor::setVariantText(const QUuid& id, const QString& text)
{
    for (DictionaryVariantInput& variant : m_draft.variants) {
        // Every variant with this id takes the text.
        if (variant.id == id)
            variant.text = text;
    }
}

void TovDictionaryEditor::variantsChanged()
{
    // The draft decides whether rows can be removed, and all remove buttons follow together.
    const bool removable = m_draft.canRemoveVariants();
    for (const Row& row : std::as_const(m_rowWidgets))
        row.remove->setEnabled(removable);
    m_list->setFixedHeight(DictionaryEditorDraft::variantListHeight(m_draft.variants.size()));
    // With no variants the list is hidden, while the add button and hint remain.
    m_list->setVisible(!m_draft.variants.isEmpty());
    // Tab order: the name, then each row's field and remove button, then the add button.
    QList<QWidget*> order { m_name };
    for (const Row& row : std::as_const(m_rowWidgets))
        order << row.field << row.remove;
    order << m_add;
    setReadingOrder(order);
    // The sheet's height is refitted to the list's new fixed height.
    fitHeight();
}

void TovDictionaryEditor::save()
{
    const std::optional<VocabularyEntry> entry = m_draft.entry();
    // When the draft yields no entry, nothing happens and the sheet stays open.
    if (!entry)
        return;
    // Checked against the store's current vocabulary, because the entry may have gone while the
    // sheet was open.
    if (!m_draft.isAvailable(m_store.vocabulary())) {
        setEditorError(DictionaryEditorDraft::unavailableMessage());
        return;
    }
    // A message from the store refuses the save; the sheet shows it and keeps the draft as typed.
    if (const std::optional<QString> message = m_store.saveVocabulary(*entry)) {
        setEditorError(*message);
        return;
    }
    // Only a save the store accepts closes the sheet.
    accept();
}
