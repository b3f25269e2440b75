/*
 * Builds a QLabel that always shows its text as plain text. Each constructor chains to the simpler
 * one before it, and a colour is applied through the label's palette.
 */
#include "views/TovLabel.h"

TovLabel::TovLabel(const QString& text, QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setText(text);
}

TovLabel::TovLabel(const QString& text, const QFont& font, QWidget* parent)
    : TovLabel(text, parent)
{
    setFont(font);
}

TovLabel::TovLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
    : TovLabel(text, font, parent)
{
    setTextColor(color);
}

void TovLabel::setTextColor(const QColor& color)
{
    // Sets both WindowText, which QLabel draws with, and Text.
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    setPalette(p);
}
