#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

// A symbol of TovIcons shown as a widget: the symbol drawn in a box of
// `symbolSize`, centred in the widget, optionally on a rounded tile.
class TovSymbolView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString symbol READ symbol WRITE setSymbol NOTIFY symbolChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
public:
    // `symbolSize` is the side of the symbol's box (see TovIcons::boxForFontSize).
    explicit TovSymbolView(const QString& symbol = {}, qreal symbolSize = 16, const QColor& color = {},
        QFont::Weight weight = QFont::Normal, QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);
    // An invalid colour draws in the inherited text colour.
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    qreal symbolSize() const { return m_symbolSize; }
    void setSymbolSize(qreal size);
    void setWeight(QFont::Weight weight);
    // A tile behind the symbol, filling the widget; an invalid colour removes it.
    void setTile(const QColor& color, qreal cornerRadius);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void symbolChanged(const QString& symbol);
    void colorChanged(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    qreal m_symbolSize;
    QColor m_color;
    QFont::Weight m_weight;
    QColor m_tileColor;
    qreal m_tileRadius = 0;
};
