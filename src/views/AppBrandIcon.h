#pragma once

#include <QIcon>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QWidget>

// The application's icon as a widget: the artwork scaled smoothly to fit the
// square it is given, keeping its proportions. The artwork is compiled into
// the application and read once per process, the first time it is needed.
class AppBrandIcon : public QWidget {
    Q_OBJECT
public:
    // `side` is the square the icon is shown in (the sidebar's 40, ...).
    explicit AppBrandIcon(int side = 40, QWidget* parent = nullptr);

    QSize sizeHint() const override;

    // The artwork at every size it is drawn at, smallest first; empty when it
    // could not be read (the icon then takes its square and draws nothing).
    static const QList<QImage>& artwork();
    // The artwork as an icon, for the windows and the tray.
    static QIcon applicationIcon();
    // The path of the artwork drawn for a square of `pixels` device pixels.
    static QString resourcePath(int pixels);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_side;
    QPixmap m_scaled;
};
