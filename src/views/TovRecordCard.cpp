/*
 * Builds the History page's card for one dictation: a row of muted date, word-count and duration
 * labels split by dots, then copy and delete icon buttons pushed to the right, and under it a text
 * block. The card puts one body widget into TovCard through setContent(). setRecord() refills the
 * same widgets, so a single card can show one record after another. estimatedHeight() predicts the
 * card's height from the fonts and the text alone, without building widgets, so it has to follow
 * the layout the constructor builds.
 */
#include "views/TovLayout.h"
#include "views/TovRecordCard.h"

#include "views/TovFont.h"
#include "views/TovFormat.h"
#include "views/TovIcons.h"
#include "views/TovLabel.h"
#include "views/TovPalette.h"
#include "views/TovPlainButton.h"
#include "views/TovTextBlock.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Used both for the icon buttons and by estimatedHeight(), so the predicted height of the meta row
// matches the buttons that are built.
const QMargins buttonPadding(3, 2, 3, 2);

TovPlainButton* iconButton(const QString& symbol, const QString& label, QWidget* parent)
{
    // The title is empty, so only the symbol shows; the label is given as the accessible name and
    // tooltip instead.
    auto* button
        = new TovPlainButton(symbol, {}, TovFont::system(TovRecordCard::metaFontSize), TovPalette::muted(), parent);
    button->setAccessibleName(label);
    button->setToolTip(label);
    button->setPadding(buttonPadding);
    return button;
}

} // namespace

TovRecordCard::TovRecordCard(QWidget* parent)
    : TovCard(nullptr, parent)
{
    auto* body = new QWidget;
    auto* layout = TovLayout::column(spacing, body);

    const QFont metaFont = TovFont::system(metaFontSize);
    auto* meta = new QHBoxLayout;
    meta->setSpacing(metaSpacing);
    m_date = new TovLabel({}, metaFont, TovPalette::muted(), body);
    m_date->setObjectName(QStringLiteral("recordDate"));
    m_words = new TovLabel({}, metaFont, TovPalette::muted(), body);
    m_words->setObjectName(QStringLiteral("recordWords"));
    m_duration = new TovLabel({}, metaFont, TovPalette::muted(), body);
    m_duration->setObjectName(QStringLiteral("recordDuration"));
    meta->addWidget(m_date);
    meta->addWidget(new TovLabel(QStringLiteral("·"), metaFont, TovPalette::muted(), body));
    meta->addWidget(m_words);
    meta->addWidget(new TovLabel(QStringLiteral("·"), metaFont, TovPalette::muted(), body));
    meta->addWidget(m_duration);
    // The stretch pushes the copy and delete buttons to the right end of the row.
    meta->addStretch(1);
    auto* copy = iconButton(QStringLiteral("doc.on.doc"), tr("Copy dictation"), body);
    copy->setObjectName(QStringLiteral("copyDictation"));
    auto* remove = iconButton(QStringLiteral("trash"), tr("Delete dictation"), body);
    remove->setObjectName(QStringLiteral("deleteDictation"));
    m_copy = copy;
    m_delete = remove;
    meta->addWidget(copy);
    meta->addWidget(remove);
    layout->addLayout(meta);

    m_text = new TovTextBlock(TovFont::system(textFontSize), textLineSpacing, body);
    m_text->setObjectName(QStringLiteral("recordText"));
    layout->addWidget(m_text);

    setContent(body);

    // Clicks are only passed on as the card's signals; the card neither copies nor deletes
    // anything itself.
    connect(m_copy, &QAbstractButton::clicked, this, &TovRecordCard::copyRequested);
    connect(m_delete, &QAbstractButton::clicked, this, &TovRecordCard::deleteRequested);
}

void TovRecordCard::setRecord(const TranscriptRecord& record)
{
    // The record is kept so that record() returns the one on show after the card has been reused.
    m_record = record;
    m_date->setText(TovFormat::recordDate(record.createdAt));
    m_words->setText(TovFormat::wordsText(record.wordCount()));
    // The duration is shown as whole seconds followed by "s".
    m_duration->setText(TovFormat::plainNumber(TovFormat::wholeSeconds(record.duration)) + QLatin1Char('s'));
    m_text->setText(record.text);
}

int TovRecordCard::estimatedHeight(const TranscriptRecord& record, int width)
{
    // The fonts never change: their measures are worked out once.
    static const TovTextBlock::Metrics text = TovTextBlock::metrics(TovFont::system(textFontSize), textLineSpacing);
    // The meta row is as tall as the taller of a line of meta text and an icon button, which is
    // its icon box plus 2 + 2 pixels of padding.
    static const int metaHeight = std::max(int(std::ceil(QFontMetricsF(TovFont::system(metaFontSize)).height())),
        int(std::ceil(TovIcons::boxForFontSize(metaFontSize))) + buttonPadding.top() + buttonPadding.bottom());
    // The card's padding on both sides, the meta row, the 15-pixel spacing, then the text measured
    // at the width left once the padding on both sides is taken off.
    return 2 * padding + metaHeight + spacing + TovTextBlock::estimatedHeight(record.text, text, width - 2 * padding);
}
