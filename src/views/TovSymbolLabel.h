#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

class TovLabel;
class TovSymbolView;

// A symbol followed by a text, both in one colour: the footers and tips of
// the pages. The text is plain and wraps when the row is narrow.
class TovSymbolLabel : public QWidget {
    Q_OBJECT
public:
    TovSymbolLabel(const QString& symbol, const QString& text, const QFont& font, const QColor& color,
        QWidget* parent = nullptr);

    QString text() const;
    TovSymbolView* symbolView() const { return m_symbol; }

    static constexpr int spacing = 6;

private:
    TovSymbolView* m_symbol;
    TovLabel* m_text;
};
