/*
 * Adapts the TovIcons drawing to QIconEngine, so a QIcon can be drawn at any size and scale
 * without stored bitmaps. Each paint and pixmap request redraws the named symbol through TovIcons
 * in the stored colour and weight. In Disabled mode the colour is faded to 35% opacity; the icon
 * state is ignored.
 */
#include "views/TovIconEngine.h"

#include "views/TovIcons.h"
#include "views/TovPalette.h"

#include <QPainter>
#include <cmath>

TovIconEngine::TovIconEngine(const QString& name, const QColor& color, QFont::Weight weight)
    : m_name(name)
    , m_color(color)
    , m_weight(weight)
{
}

QColor TovIconEngine::colorFor(QIcon::Mode mode) const
{
    return mode == QIcon::Disabled ? TovPalette::withOpacity(m_color, 0.35) : m_color;
}

void TovIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State)
{
    TovIcons::paint(painter, m_name, rect, colorFor(mode), m_weight);
}

QPixmap TovIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    return scaledPixmap(size, mode, state, 1.0);
}

QPixmap TovIconEngine::scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale)
{
    // `size` is in device pixels; the pixmap covers exactly that many.
    const qreal ratio = scale > 0 && std::isfinite(scale) ? scale : 1.0;
    // Dividing by the ratio gives the logical size: a 48×48 request at scale 2 paints a 24×24
    // logical symbol on 48×48 device pixels. A zero, negative or non-finite scale counts as 1.
    return TovIcons::pixmap(m_name, QSizeF(size) / ratio, colorFor(mode), ratio, m_weight);
}

QSize TovIconEngine::actualSize(const QSize& size, QIcon::Mode, QIcon::State)
{
    return size;
}

QIconEngine* TovIconEngine::clone() const
{
    return new TovIconEngine(m_name, m_color, m_weight);
}

QString TovIconEngine::key() const
{
    return QStringLiteral("TovIconEngine");
}

QString TovIconEngine::iconName()
{
    return m_name;
}
