#pragma once

#include <QFont>

// The fonts of every page: the desktop's own UI font at a fixed size, with a
// weight and, where a page asks for one, a rounded or monospaced design. Sizes
// are logical pixels, so a font of size 13 lines up with the other 13-pixel
// measures of a page whatever the screen's DPI.
namespace TovFont {
enum class Design { Default, Rounded, Monospaced };

QFont system(qreal size, QFont::Weight weight = QFont::Normal, Design design = Design::Default);
// The same with letter tracking: the given extra space after every character.
QFont tracked(qreal size, QFont::Weight weight, qreal tracking, Design design = Design::Default);
} // namespace TovFont
