/*
 * Places one content widget in a padded horizontal layout and paints a translucent white rounded
 * card with a thin outline behind it.
 */
#include "views/TovCard.h"

#include "views/TovPalette.h"
#include "views/TovShape.h"

#include <QHBoxLayout>
#include <QPainter>

TovCard::TovCard(QWidget* content, QWidget* parent)
    : QWidget(parent)
    , m_layout(new QHBoxLayout(this))
{
    m_layout->setContentsMargins(padding, padding, padding, padding);
    m_layout->setSpacing(0);
    // Whatever width the content cannot take is left after it.
    m_layout->addStretch(0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setContent(content);
}

void TovCard::setContent(QWidget* content)
{
    // Setting the same widget again must not delete it.
    if (content == m_content)
        return;
    // m_content is a QPointer, so content already deleted elsewhere reads as null here, and
    // deleting null does nothing.
    delete m_content;
    m_content = content;
    // Index 0 keeps the content ahead of the trailing stretch, and its stretch factor of 1 lets it
    // take the width first.
    if (content)
        m_layout->insertWidget(0, content, 1);
}

void TovCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    painter.fillPath(TovShape::continuousRoundedRect(bounds, cornerRadius), TovPalette::withOpacity(Qt::white, 0.88));
    painter.setPen(QPen(TovPalette::line(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(TovShape::strokeOutline(bounds, cornerRadius));
}
