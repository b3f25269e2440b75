/*
 * Lays out a symbol and a wrapping label in one row, with the symbol aligned to the top so it
 * stays by the first line when the text wraps.
 */
#include "views/TovSymbolLabel.h"

#include "views/TovIcons.h"
#include "views/TovLabel.h"
#include "views/TovSymbolView.h"

#include <QHBoxLayout>

TovSymbolLabel::TovSymbolLabel(
    const QString& symbol, const QString& text, const QFont& font, const QColor& color, QWidget* parent)
    : QWidget(parent)
    , m_symbol(new TovSymbolView(symbol, TovIcons::boxForFontSize(font.pixelSize()), color, QFont::Normal, this))
    , m_text(new TovLabel(text, font, color, this))
{
    m_text->setWordWrap(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    layout->addWidget(m_symbol, 0, Qt::AlignTop);
    // Stretch 1 gives the text all the width the symbol leaves.
    layout->addWidget(m_text, 1);
}

QString TovSymbolLabel::text() const
{
    return m_text->text();
}
