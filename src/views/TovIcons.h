#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

// Tovaly's own small set of symbols, drawn with QPainter at any size and
// device pixel ratio and looked up by the symbol names the pages use
// ("mic.fill", "checkmark.circle.fill", ...). Every symbol is one colour; the
// weight thickens or thins its lines like a font weight does. A name without
// a drawing of its own draws a neutral placeholder (a rounded square with a
// dot), so a page never shows an empty gap.
namespace TovIcons {

// Whether `name` has a drawing of its own.
bool contains(const QString& name);
// Every name with a drawing, sorted.
QStringList names();

// The side of the square box a symbol needs beside text of `fontSize`.
qreal boxForFontSize(qreal fontSize);

// Draws the symbol centred in `rect`, as large as the shorter side allows.
void paint(QPainter* painter, const QString& name, const QRectF& rect, const QColor& color,
    QFont::Weight weight = QFont::Normal);
// The symbol on a transparent pixmap of `size` logical pixels.
QPixmap pixmap(const QString& name, const QSizeF& size, const QColor& color, qreal devicePixelRatio = 1.0,
    QFont::Weight weight = QFont::Normal);
// A scalable icon of the symbol; its disabled mode is drawn faded.
QIcon icon(const QString& name, const QColor& color, QFont::Weight weight = QFont::Normal);

} // namespace TovIcons
