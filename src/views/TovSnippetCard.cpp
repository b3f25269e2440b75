/*
 * Builds the card for one snippet inside the TovCard frame: a top row of quote symbol, trigger
 * text, and copy, edit and delete icon buttons, with the content text below it. The button clicks
 * are forwarded as the card's own signals, unchanged. setSnippet refills the same widgets, so one
 * card can be reused for another snippet; it also refreshes the accessible names that carry the
 * trigger. estimatedHeight mirrors this layout in arithmetic, using average character widths
 * instead of real widgets, so a list can size rows it has not built.
 */
#include "views/TovLayout.h"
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

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cmath>

TovSnippetCard::TovSnippetCard(QWidget* parent)
    : TovCard(nullptr, parent)
{
    // The card gets its content later through setContent, once this body is complete.
    auto* body = new QWidget;
    auto* column = TovLayout::column(spacing, body);

    auto* top = new QHBoxLayout;
    const QFont triggerFont = TovFont::system(triggerFontSize, QFont::DemiBold);
    auto* quote = new TovSymbolView(QStringLiteral("quote.bubble"), TovIcons::boxForFontSize(triggerFontSize),
        TovPalette::accent(), QFont::DemiBold, body);
    // Wrapped anywhere when a word is wider than the card, as the history's
    // texts are.
    m_trigger = new TovTextBlock(triggerFont, 0, body);
    m_trigger->setObjectName(QStringLiteral("snippetTrigger"));
    // The trigger's text is coloured with the accent colour through its palette's Text role.
    QPalette accent = m_trigger->palette();
    accent.setColor(QPalette::Text, TovPalette::accent());
    m_trigger->setPalette(accent);
    m_copy = new TovIconButton(QStringLiteral("doc.on.doc"), tr("Copy snippet"), body);
    m_copy->setObjectName(QStringLiteral("copySnippet"));
    // Edit and delete get their accessible names in setSnippet, because those names include the
    // trigger.
    m_edit = new TovIconButton(QStringLiteral("pencil"), {}, body);
    m_edit->setObjectName(QStringLiteral("editSnippet"));
    m_delete = new TovIconButton(QStringLiteral("trash"), {}, body);
    m_delete->setObjectName(QStringLiteral("deleteSnippet"));
    // The quote and the trigger form one label.
    auto* label = new QHBoxLayout;
    label->setSpacing(TovSymbolLabel::spacing);
    label->addWidget(quote, 0, Qt::AlignVCenter);
    // Stretch 1 lets the trigger take all the width the buttons leave; the buttons keep their own
    // sizes.
    label->addWidget(m_trigger, 1, Qt::AlignVCenter);
    top->setSpacing(TovLayout::defaultSpacing);
    top->addLayout(label, 1);
    top->addWidget(m_copy, 0, Qt::AlignVCenter);
    top->addWidget(m_edit, 0, Qt::AlignVCenter);
    top->addWidget(m_delete, 0, Qt::AlignVCenter);
    column->addLayout(top);

    m_content = new TovTextBlock(TovFont::system(contentFontSize), contentLineSpacing, body);
    m_content->setObjectName(QStringLiteral("snippetContent"));
    column->addWidget(m_content);
    setContent(body);

    // Each button click is passed straight on as the card's signal.
    connect(m_copy, &QAbstractButton::clicked, this, &TovSnippetCard::copyRequested);
    connect(m_edit, &QAbstractButton::clicked, this, &TovSnippetCard::editRequested);
    connect(m_delete, &QAbstractButton::clicked, this, &TovSnippetCard::deleteRequested);
}

void TovSnippetCard::setSnippet(const Snippet& snippet)
{
    m_snippet = snippet;
    m_trigger->setText(snippet.trigger);
    // Renamed on every setSnippet, so a reused card never announces the previous snippet's
    // trigger.
    m_edit->setAccessibleName(tr("Edit %1").arg(snippet.trigger));
    m_delete->setAccessibleName(tr("Delete %1").arg(snippet.trigger));
    m_content->setText(snippet.content);
}

int TovSnippetCard::estimatedHeight(const Snippet& snippet, int width)
{
    // The fonts never change: their measures are worked out once.
    static const TovTextBlock::Metrics content
        = TovTextBlock::metrics(TovFont::system(contentFontSize), contentLineSpacing);
    static const TovTextBlock::Metrics trigger
        = TovTextBlock::metrics(TovFont::system(triggerFontSize, QFont::DemiBold), 0);
    // Each icon button is taken as a square of the size-13 icon box, rounded up. The quote symbol
    // counts as a fourth one of these in triggerWidth.
    static const int buttonWidth = int(std::ceil(TovIcons::boxForFontSize(13)));
    // The trigger has what the quote, the three buttons and the spaces
    // between them leave.
    const int triggerWidth = width - 2 * padding - 4 * buttonWidth - TovSymbolLabel::spacing
        - 3 * TovLayout::defaultSpacing;
    // The top row is at least one button tall, even for a short trigger. The trigger width is
    // width − 2·padding − 4·button − 6 − 3·defaultSpacing.
    const int topHeight = std::max(TovTextBlock::estimatedHeight(snippet.trigger, trigger, triggerWidth), buttonWidth);
    // Padding above and below, the top row, the 15 of column spacing, and the content estimated at
    // the card's inner width.
    return 2 * padding + topHeight + spacing
        + TovTextBlock::estimatedHeight(snippet.content, content, width - 2 * padding);
}
