/*
 * Builds the pages' fonts from the application font, or from the system fixed font for the
 * monospaced design. The pixel size is rounded and is at least 1: 0.4 gives 1, and 13.6 gives 14.
 * tracked() adds absolute letter spacing.
 */
#include "views/TovFont.h"

#include <QFontDatabase>
#include <QGuiApplication>

QFont TovFont::system(qreal size, QFont::Weight weight, Design design)
{
    QFont font
        = design == Design::Monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QGuiApplication::font();
    if (design == Design::Rounded) {
        // A rounded face where the desktop has one; otherwise the UI font.
        font.setFamilies({ QStringLiteral("Nunito"), QStringLiteral("Varela Round"), font.family() });
    }
    font.setPixelSize(qMax(1, qRound(size)));
    font.setWeight(weight);
    font.setItalic(false);
    return font;
}

QFont TovFont::tracked(qreal size, QFont::Weight weight, qreal tracking, Design design)
{
    QFont font = system(size, weight, design);
    font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}
