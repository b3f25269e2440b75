#include "views/TovRecordCard.h"

#include "views/TovFont.h"
#include "views/TovFormat.h"
#include "views/TovLabel.h"
#include "views/TovPalette.h"
#include "views/TovPlainButton.h"
#include "views/TovTextBlock.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

TovPlainButton* iconButton(const QString& symbol, const QString& label, QWidget* parent)
{
    auto* button = new TovPlainButton(symbol, {}, TovFont::system(11), TovPalette::muted(), parent);
    button->setAccessibleName(label);
    button->setToolTip(label);
    button->setPadding(QMargins(3, 2, 3, 2));
    return button;
}

} // namespace

TovRecordCard::TovRecordCard(const TranscriptRecord& record, QWidget* parent)
    : TovCard(nullptr, parent)
    , m_record(record)
{
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(15);

    const QFont metaFont = TovFont::system(11);
    auto* meta = new QHBoxLayout;
    meta->setSpacing(8);
    m_date = new TovLabel(TovFormat::recordDate(record.createdAt), metaFont, TovPalette::muted(), body);
    m_date->setObjectName(QStringLiteral("recordDate"));
    m_words = new TovLabel(TovFormat::wordsText(record.wordCount()), metaFont, TovPalette::muted(), body);
    m_words->setObjectName(QStringLiteral("recordWords"));
    m_duration = new TovLabel(
        TovFormat::plainNumber(TovFormat::wholeSeconds(record.duration)) + QLatin1Char('s'), metaFont, TovPalette::muted(), body);
    m_duration->setObjectName(QStringLiteral("recordDuration"));
    meta->addWidget(m_date);
    meta->addWidget(new TovLabel(QStringLiteral("·"), metaFont, TovPalette::muted(), body));
    meta->addWidget(m_words);
    meta->addWidget(new TovLabel(QStringLiteral("·"), metaFont, TovPalette::muted(), body));
    meta->addWidget(m_duration);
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

    m_text = new TovTextBlock(TovFont::system(14), 5, body);
    m_text->setObjectName(QStringLiteral("recordText"));
    m_text->setText(record.text);
    layout->addWidget(m_text);

    setContent(body);

    connect(m_copy, &QAbstractButton::clicked, this, &TovRecordCard::copyRequested);
    connect(m_delete, &QAbstractButton::clicked, this, &TovRecordCard::deleteRequested);
}
