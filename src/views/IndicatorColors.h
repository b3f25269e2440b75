#pragma once

#include <QColor>

// The indicator's own colours (its accent differs from the main window's).
namespace IndicatorColors {
inline QColor accent()
{
    return QColor::fromRgbF(1.0f, 0.43f, 0.25f);
}
inline QColor card()
{
    return QColor::fromRgbF(0.12f, 0.13f, 0.14f, 0.97f);
}
inline QColor cardBorder()
{
    return QColor::fromRgbF(1.0f, 1.0f, 1.0f, 0.12f);
}
} // namespace IndicatorColors
