/*
 * Each colour is a function-local static, built on the first call and returned by reference, so a
 * caller may keep the reference for the rest of the program. fromRgbF takes components from 0 to
 * 1, the integer constructor from 0 to 255.
 */
#include "views/TovPalette.h"

const QColor& TovPalette::canvas()
{
    static const QColor color = QColor::fromRgbF(0.97f, 0.96f, 0.94f);
    return color;
}

const QColor& TovPalette::sidebar()
{
    static const QColor color = QColor::fromRgbF(0.94f, 0.93f, 0.90f);
    return color;
}

const QColor& TovPalette::ink()
{
    static const QColor color = QColor::fromRgbF(0.15f, 0.18f, 0.17f);
    return color;
}

const QColor& TovPalette::muted()
{
    // Deep enough to read at 4.5 : 1 on the sidebar and its status card.
    static const QColor color = QColor::fromRgbF(0.40f, 0.42f, 0.39f);
    return color;
}

const QColor& TovPalette::accent()
{
    static const QColor color = QColor::fromRgbF(0.83f, 0.29f, 0.13f);
    return color;
}

const QColor& TovPalette::line()
{
    // Black at alpha 0.08, so the line darkens whatever ground it is drawn on rather than having a
    // fixed shade.
    static const QColor color = QColor::fromRgbF(0, 0, 0, 0.08f);
    return color;
}

const QColor& TovPalette::systemRed()
{
    static const QColor color(255, 59, 48);
    return color;
}

const QColor& TovPalette::systemOrange()
{
    static const QColor color(255, 149, 0);
    return color;
}

const QColor& TovPalette::systemGreen()
{
    static const QColor color(40, 205, 65);
    return color;
}

const QColor& TovPalette::systemBlue()
{
    static const QColor color(0, 122, 255);
    return color;
}

const QColor& TovPalette::successText()
{
    static const QColor color(24, 123, 39);
    return color;
}

const QColor& TovPalette::failureText()
{
    static const QColor color(199, 46, 37);
    return color;
}

const QColor& TovPalette::focusRing()
{
    // Returns the same object as accent(), so the ring always follows the accent.
    return accent();
}

QColor TovPalette::withOpacity(const QColor& color, qreal opacity)
{
    QColor result = color;
    // The opacity scales the colour's own alpha: line() at 0.5 gives 0.08 × 0.5 = 0.04; qBound
    // keeps an opacity above 1 from pushing alpha past 1.
    result.setAlphaF(float(qBound(0.0, color.alphaF() * opacity, 1.0)));
    return result;
}
