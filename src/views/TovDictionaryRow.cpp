#include "views/TovDictionaryRow.h"

#include "views/TovFont.h"
#include "views/TovIconButton.h"
#include "views/TovIcons.h"
#include "views/TovLabel.h"
#include "views/TovPalette.h"
#include "views/TovPlainButton.h"
#include "views/TovSymbolView.h"
#include "views/TovTextBlock.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

TovDictionaryRow::TovDictionaryRow(const VocabularyEntry& entry, QWidget* parent)
    : QWidget(parent)
    , m_entry(entry)
{
    const QString preferred = entry.preferredText();

    auto* tile = new TovSymbolView(
        QStringLiteral("textformat.abc"), TovIcons::boxForFontSize(17), TovPalette::muted(), QFont::Normal, this);
    tile->setTile(TovPalette::canvas(), 9);
    tile->setFixedSize(tileSize, tileSize);

    auto* text = new QWidget(this);
    auto* column = new QVBoxLayout(text);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(7);
    m_preferred = new TovLabel(preferred, TovFont::system(14, QFont::Medium), text);
    m_preferred->setObjectName(QStringLiteral("preferredText"));
    m_preferred->setWordWrap(true);
    m_preferred->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_recognizes = new TovTextBlock(TovFont::system(12), 0, text);
    m_recognizes->setObjectName(QStringLiteral("recognizes"));
    QPalette muted = m_recognizes->palette();
    muted.setColor(QPalette::Text, TovPalette::muted());
    m_recognizes->setPalette(muted);
    m_recognizes->setMaximumLineCount(3);
    m_recognizes->setText(recognizesLine(entry));
    column->addWidget(m_preferred);
    column->addWidget(m_recognizes);

    m_copy = new TovIconButton(QStringLiteral("doc.on.doc"), tr("Copy %1").arg(preferred), this);
    m_copy->setObjectName(QStringLiteral("copyEntry"));
    m_copy->setToolTip(tr("Copy preferred name or phrase"));
    m_edit = new TovIconButton(QStringLiteral("pencil"), tr("Edit %1").arg(preferred), this);
    m_edit->setObjectName(QStringLiteral("editEntry"));
    m_delete = new TovIconButton(QStringLiteral("trash"), tr("Delete %1").arg(preferred), this);
    m_delete->setObjectName(QStringLiteral("deleteEntry"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(padding, padding, padding, padding);
    row->setSpacing(spacing);
    row->addWidget(tile, 0, Qt::AlignVCenter);
    row->addWidget(text, 1, Qt::AlignVCenter);
    row->addWidget(m_copy, 0, Qt::AlignVCenter);
    row->addWidget(m_edit, 0, Qt::AlignVCenter);
    row->addWidget(m_delete, 0, Qt::AlignVCenter);

    connect(m_copy, &QAbstractButton::clicked, this, &TovDictionaryRow::copyRequested);
    connect(m_edit, &QAbstractButton::clicked, this, &TovDictionaryRow::editRequested);
    connect(m_delete, &QAbstractButton::clicked, this, &TovDictionaryRow::deleteRequested);
}

QString TovDictionaryRow::recognizesLine(const VocabularyEntry& entry)
{
    return tr("Recognizes: ") + entry.matchingPhrases().join(QStringLiteral(" · "));
}
