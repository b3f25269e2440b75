#pragma once

#include <QColor>
#include <QFont>
#include <QIconEngine>
#include <QString>

// The engine behind TovIcons::icon(): draws its symbol afresh at whatever size
// and device pixel ratio the icon is asked for.
class TovIconEngine final : public QIconEngine {
public:
    TovIconEngine(const QString& name, const QColor& color, QFont::Weight weight);

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine* clone() const override;
    QString key() const override;
    QString iconName() override;

private:
    QColor colorFor(QIcon::Mode mode) const;

    QString m_name;
    QColor m_color;
    QFont::Weight m_weight;
};
