/*
 * Makes a symbol-only plain button in ink at the 13-point system font, named for assistive
 * technology.
 */
#include "views/TovIconButton.h"

#include "views/TovFont.h"
#include "views/TovPalette.h"

TovIconButton::TovIconButton(const QString& symbol, const QString& accessibleName, QWidget* parent)
    : TovPlainButton(symbol, {}, TovFont::system(13), TovPalette::ink(), parent)
{
    setAccessibleName(accessibleName);
}
