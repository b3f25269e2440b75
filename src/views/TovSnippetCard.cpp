#include "views/TovSnippetCard.h"

#include "views/TovFont.h"
#include "views/TovIconButton.h"
#include "views/TovIcons.h"
#include "views/TovLabel.h"
#include "views/TovLayout.h"
#include "views/TovPalette.h"
#include "views/TovPlainButton.h"
#include "views/TovSymbolLabel.h"
#include "views/TovSymbolView.h"
#include "views/TovTextBlock.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

TovSnippetCard::TovSnippetCard(const Snippet& snippet, QWidget* parent)
    : TovCard(nullptr, parent)
    , m_snippet(snippet)
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(15);

    auto* top = new QHBoxLayout;
    const QFont triggerFont = TovFont::system(13, QFont::DemiBold);
    auto* quote = new TovSymbolView(QStringLiteral("quote.bubble"), TovIcons::boxForFontSize(13), TovPalette::accent(),
        QFont::DemiBold, body);
    m_trigger = new TovLabel(snippet.trigger, triggerFont, TovPalette::accent(), body);
    m_trigger->setObjectName(QStringLiteral("snippetTrigger"));
    m_trigger->setWordWrap(true);
    m_copy = new TovIconButton(QStringLiteral("doc.on.doc"), tr("Copy snippet"), body);
    m_copy->setObjectName(QStringLiteral("copySnippet"));
    m_edit = new TovIconButton(QStringLiteral("pencil"), tr("Edit %1").arg(snippet.trigger), body);
    m_edit->setObjectName(QStringLiteral("editSnippet"));
    m_delete = new TovIconButton(QStringLiteral("trash"), tr("Delete %1").arg(snippet.trigger), body);
    m_delete->setObjectName(QStringLiteral("deleteSnippet"));
    // The quote and the trigger form one label.
    auto* label = new QHBoxLayout;
    label->setSpacing(TovSymbolLabel::spacing);
    label->addWidget(quote, 0, Qt::AlignVCenter);
    label->addWidget(m_trigger, 1, Qt::AlignVCenter);
    top->setSpacing(TovLayout::defaultSpacing);
    top->addLayout(label, 1);
    top->addWidget(m_copy, 0, Qt::AlignVCenter);
    top->addWidget(m_edit, 0, Qt::AlignVCenter);
    top->addWidget(m_delete, 0, Qt::AlignVCenter);
    column->addLayout(top);

    m_content = new TovTextBlock(TovFont::system(13), 4, body);
    m_content->setObjectName(QStringLiteral("snippetContent"));
    m_content->setText(snippet.content);
    column->addWidget(m_content);
    setContent(body);

    connect(m_copy, &QAbstractButton::clicked, this, &TovSnippetCard::copyRequested);
    connect(m_edit, &QAbstractButton::clicked, this, &TovSnippetCard::editRequested);
    connect(m_delete, &QAbstractButton::clicked, this, &TovSnippetCard::deleteRequested);
}
