/*
 * Builds one dictionary row and turns each button's click into a signal for the page to act on.
 * The row holds a symbol tile, a column with the preferred text over a muted "Recognizes:" line of
 * at most three lines, and copy, edit and delete icon buttons. setEntry() can be called again on
 * the same row to show another entry: it keeps a copy, refreshes both texts and renames the
 * buttons. estimatedHeight() predicts a row's height from the same constants and fonts without
 * building a widget, so it has to stay in step with the layout the constructor builds.
 */
#include "views/TovDictionaryRow.h"

#include "views/TovFont.h"
#include "views/TovIconButton.h"
#include "views/TovIcons.h"
#include "views/TovLabel.h"
#include "views/TovLayout.h"
#include "views/TovPalette.h"
#include "views/TovPlainButton.h"
#include "views/TovSymbolView.h"
#include "views/TovTextBlock.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cmath>

TovDictionaryRow::TovDictionaryRow(QWidget* parent)
    : QWidget(parent)
{
    auto* tile = new TovSymbolView(
        QStringLiteral("textformat.abc"), TovIcons::boxForFontSize(17), TovPalette::muted(), QFont::Normal, this);
    tile->setTile(TovPalette::canvas(), 9);
    tile->setFixedSize(tileSize, tileSize);

    auto* text = new QWidget(this);
    // textSpacing separates the two texts here, and estimatedHeight() adds the same gap between
    // their two heights.
    auto* column = TovLayout::column(textSpacing, text);
    // Wrapped anywhere when a word is wider than the row, as the history's
    // texts are.
    m_preferred = new TovTextBlock(TovFont::system(preferredFontSize, QFont::Medium), 0, text);
    m_preferred->setObjectName(QStringLiteral("preferredText"));
    // The 0 given here is also given to TovTextBlock::metrics() in estimatedHeight(), so the
    // estimate measures the same setup.
    m_recognizes = new TovTextBlock(TovFont::system(recognizesFontSize), 0, text);
    m_recognizes->setObjectName(QStringLiteral("recognizes"));
    QPalette muted = m_recognizes->palette();
    muted.setColor(QPalette::Text, TovPalette::muted());
    m_recognizes->setPalette(muted);
    // The same cap, recognizesLines (3), is passed to the height estimate.
    m_recognizes->setMaximumLineCount(recognizesLines);
    column->addWidget(m_preferred);
    column->addWidget(m_recognizes);

    m_copy = new TovIconButton(QStringLiteral("doc.on.doc"), {}, this);
    m_copy->setObjectName(QStringLiteral("copyEntry"));
    m_copy->setToolTip(tr("Copy preferred name or phrase"));
    m_edit = new TovIconButton(QStringLiteral("pencil"), {}, this);
    m_edit->setObjectName(QStringLiteral("editEntry"));
    m_delete = new TovIconButton(QStringLiteral("trash"), {}, this);
    m_delete->setObjectName(QStringLiteral("deleteEntry"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(padding, padding, padding, padding);
    row->setSpacing(spacing);
    row->addWidget(tile, 0, Qt::AlignVCenter);
    // Only the text column stretches, so it takes whatever width the fixed tile and buttons leave;
    // estimatedHeight() subtracts exactly those.
    row->addWidget(text, 1, Qt::AlignVCenter);
    row->addWidget(m_copy, 0, Qt::AlignVCenter);
    row->addWidget(m_edit, 0, Qt::AlignVCenter);
    row->addWidget(m_delete, 0, Qt::AlignVCenter);

    // The signals carry no entry: the page reads entry() from the row when one fires.
    connect(m_copy, &QAbstractButton::clicked, this, &TovDictionaryRow::copyRequested);
    connect(m_edit, &QAbstractButton::clicked, this, &TovDictionaryRow::editRequested);
    connect(m_delete, &QAbstractButton::clicked, this, &TovDictionaryRow::deleteRequested);
}

void TovDictionaryRow::setEntry(const VocabularyEntry& entry)
{
    // Kept so that the click handlers read the entry this row shows now, not the one it showed
    // when it was made.
    m_entry = entry;
    const QString preferred = entry.preferredText();
    m_preferred->setText(preferred);
    m_recognizes->setText(recognizesLine(entry));
    // Each row's buttons get names that include the preferred text, so rows with the same buttons
    // can be told apart.
    m_copy->setAccessibleName(tr("Copy %1").arg(preferred));
    m_edit->setAccessibleName(tr("Edit %1").arg(preferred));
    m_delete->setAccessibleName(tr("Delete %1").arg(preferred));
}

int TovDictionaryRow::estimatedHeight(const VocabularyEntry& entry, int width)
{
    // The fonts never change: their measures are worked out once.
    static const TovTextBlock::Metrics recognizes = TovTextBlock::metrics(TovFont::system(recognizesFontSize), 0);
    static const TovTextBlock::Metrics preferred
        = TovTextBlock::metrics(TovFont::system(preferredFontSize, QFont::Medium), 0);
    // A button is counted as the width of a 13-pixel icon box, rounded up to whole pixels.
    static const int buttonWidth = int(std::ceil(TovIcons::boxForFontSize(13)));
    // The text column has what the tile, the three buttons and the spaces
    // between them leave.
    const int textWidth = width - 2 * padding - tileSize - 3 * buttonWidth - 4 * spacing;
    // The line runs on without breaks: its length is what counts.
    qsizetype line = recognizesLine(VocabularyEntry()).size() + entry.phrase.size();
    // Each alias adds its length plus 3 for the " · " separator. For example, the phrase "kubectl"
    // with the alias "kube control" counts 7 + 3 + 12 = 22 characters after the prefix.
    for (const QString& alias : entry.aliases)
        line += 3 + alias.size();
    // The preferred text is estimated at its full wrapped height, and the recognizes line at no
    // more than three lines.
    const int text = TovTextBlock::estimatedHeight(entry.preferredText(), preferred, textWidth) + textSpacing
        + TovTextBlock::estimatedHeight(line, recognizes, textWidth, recognizesLines);
    // A row with short texts is still as tall as its tile: at least 2 × 20 + 36 = 76 pixels.
    return 2 * padding + std::max(tileSize, text);
}

QString TovDictionaryRow::recognizesLine(const VocabularyEntry& entry)
{
    // The separator is three characters long, which is the 3 that estimatedHeight() counts for
    // each alias.
    return tr("Recognizes: ") + entry.matchingPhrases().join(QStringLiteral(" · "));
}
