/*
 * Reads the compiled-in artwork once into a process-wide list of images, which both the
 * application icon and the widget's painting use. The widget keeps one pixmap for its current
 * device-pixel size and ratio, and rebuilds it only when either changes.
 */
#include "views/AppBrandIcon.h"

#include <QPainter>
#include <array>

namespace {

// The sizes the artwork is drawn at (the freedesktop icon theme sizes).
constexpr std::array<int, 9> kArtworkSizes = { 16, 22, 24, 32, 48, 64, 128, 256, 512 };

} // namespace

// The artwork lives in the views library's resources, which a static library
// must register itself (outside any namespace). Registering twice is harmless.
static void ensureResources()
{
    Q_INIT_RESOURCE(tovaly);
}

AppBrandIcon::AppBrandIcon(int side, QWidget* parent)
    : QWidget(parent)
    , m_side(side)
{
    setAccessibleName(tr("Tovaly app icon"));
    setFixedSize(side, side);
}

QSize AppBrandIcon::sizeHint() const
{
    return { m_side, m_side };
}

QString AppBrandIcon::resourcePath(int pixels)
{
    // The size goes in as a decimal number, e.g. 48 gives :/tovaly/icons/tovaly-48.png.
    return QStringLiteral(":/tovaly/icons/tovaly-%1.png").arg(pixels);
}

const QList<QImage>& AppBrandIcon::artwork()
{
    // The static is initialised once per process. A size whose image does not load is skipped, so
    // the list can be shorter than kArtworkSizes or empty.
    static const QList<QImage> images = [] {
        ensureResources();
        QList<QImage> loaded;
        for (int size : kArtworkSizes) {
            QImage image(resourcePath(size));
            if (!image.isNull())
                loaded.append(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        }
        return loaded;
    }();
    return images;
}

QIcon AppBrandIcon::applicationIcon()
{
    QIcon icon;
    for (const QImage& image : artwork())
        icon.addPixmap(QPixmap::fromImage(image));
    return icon;
}

void AppBrandIcon::paintEvent(QPaintEvent*)
{
    const QList<QImage>& images = artwork();
    if (images.isEmpty())
        return;
    const qreal ratio = devicePixelRatioF();
    const qreal side = std::min(width(), height());
    // E.g. a 40 square at ratio 1.5 needs qRound(60) = 60 device pixels.
    const int pixels = qRound(side * ratio);
    if (pixels <= 0)
        return;
    if (m_scaled.width() != pixels || !qFuzzyCompare(m_scaled.devicePixelRatio(), ratio)) {
        // The smallest drawing at least as large as needed, scaled down smoothly.
        const QImage* source = &images.last();
        for (const QImage& image : images) {
            if (image.width() >= pixels) {
                source = &image;
                break;
            }
        }
        const QImage fitted = source->width() == pixels
            ? *source
            : source->scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        m_scaled = QPixmap::fromImage(fitted);
        // With the ratio set, the pixmap's logical size is its pixels divided by the ratio, so it
        // is drawn at the widget's size rather than ratio times larger.
        m_scaled.setDevicePixelRatio(ratio);
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF logical = m_scaled.deviceIndependentSize();
    painter.drawPixmap(QPointF((width() - logical.width()) / 2, (height() - logical.height()) / 2), m_scaled);
}
