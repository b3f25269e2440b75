#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>

// A label for the pages: its text is always shown verbatim as plain text, so
// markup in a transcript, a trigger or a header is never interpreted. Without
// a colour of its own it takes the window's text colour (ink).
class TovLabel : public QLabel {
    Q_OBJECT
public:
    explicit TovLabel(const QString& text = {}, QWidget* parent = nullptr);
    TovLabel(const QString& text, const QFont& font, QWidget* parent = nullptr);
    TovLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);

    // Draws the text in `color` (instead of the inherited text colour).
    void setTextColor(const QColor& color);
};
