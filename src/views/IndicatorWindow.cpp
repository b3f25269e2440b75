/*
 * Draws the recording indicator: a dark rounded card with a round badge on the left and, beside
 * it, a column with two rows. The upper row holds the title on the left and the timer on the
 * right; the lower row holds either the LevelBarsWidget child or the detail text. render() stores
 * the face, passes the samples and the accessible texts on to the bars, and starts or stops the
 * spinner animation. paintEvent then draws from that stored face. The spinner runs only while the
 * badge is a spinner and the window is shown: showWithoutActivating and render start it, and hide
 * and render stop it.
 */
#include "views/IndicatorWindow.h"

#include "views/IndicatorColors.h"
#include "views/LevelBarsWidget.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
namespace {

constexpr int inset = 20;
constexpr int badgeSize = 40;
// The text column starts after the left inset, the 40-wide badge and a 16 gap: 20 + 40 + 16 = 76,
// leaving 350 - 76 - 20 = 254 px of width.
constexpr int columnX = inset + badgeSize + 16;
constexpr int columnWidth = IndicatorWindow::width - columnX - inset;
constexpr int titleRowHeight = 15;
constexpr int rowSpacing = 7;
// Centres the two rows as one block of 15 + 7 + 22 = 44 px in the 88 px card: (88 - 44) / 2 = 22,
// so the lower row starts at 22 + 22 = 44.
constexpr int lowerRowY = (IndicatorWindow::height - (titleRowHeight + rowSpacing + LevelBarsWidget::rowHeight)) / 2
    + titleRowHeight + rowSpacing;
// 44 - 7 - 15 = 22, the top of the centred block.
constexpr int titleRowY = lowerRowY - rowSpacing - titleRowHeight;

QFont sizedFont(QFont font, int pixelSize, QFont::Weight weight)
{
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QColor white(double opacity)
{
    return QColor::fromRgbF(1, 1, 1, float(opacity));
}

} // namespace

IndicatorWindow::IndicatorWindow(QWidget* parent)
    : QWidget(parent)
    , m_bars(new LevelBarsWidget(this))
{
    // The rounded card is drawn on a clear window.
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(QStringLiteral("Tovaly Recording Indicator"));
    setFixedSize(width, height);
    // The bars widget is wide enough for 34 bars at 4 px with 33 gaps of 3: 136 + 99 = 235 px,
    // inside the 254 px column.
    m_bars->setGeometry(columnX, lowerRowY, 34 * LevelBarsWidget::barWidth + 33 * LevelBarsWidget::barSpacing,
        LevelBarsWidget::rowHeight);
    // Stays hidden until a face with showsLevelBars arrives through render().
    m_bars->hide();

    m_spinner.setStartValue(0.0);
    m_spinner.setEndValue(360.0);
    m_spinner.setDuration(1000);
    // A loop count of -1 repeats the turn until stop(); each value change repaints, and paintBadge
    // reads the current angle.
    m_spinner.setLoopCount(-1);
    // qOverload<> picks the argument-free update() overload so it can take the valueChanged
    // signal.
    connect(&m_spinner, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

IndicatorWindow::~IndicatorWindow() = default;

void IndicatorWindow::moveTo(QPoint topLeft)
{
    move(topLeft);
}

void IndicatorWindow::showWithoutActivating()
{
    show();
    raise();
    // A spinner face rendered while the window was hidden did not start the animation, so it is
    // started here.
    if (m_face.badge == IndicatorFace::Badge::spinner)
        m_spinner.start();
}

void IndicatorWindow::hide()
{
    // Stops the spinner first so a hidden window does not keep repainting every frame.
    m_spinner.stop();
    QWidget::hide();
}

void IndicatorWindow::render(const IndicatorFace& face)
{
    m_face = face;
    m_bars->setVisible(face.showsLevelBars);
    m_bars->setSamples(face.samples);
    m_bars->setAccessibleName(face.levelBarsAccessibleName);
    m_bars->setAccessibleDescription(face.levelBarsAccessibleValue);
    setAccessibleName(face.title);
    // Assistive technology hears the timer while recording (bars shown) and the detail text
    // otherwise, matching what the lower row shows.
    setAccessibleDescription(face.showsLevelBars ? face.timerText : face.detail);
    // Starts only when shown; a hidden window defers to showWithoutActivating. Any other badge
    // stops the animation whether shown or not.
    if (face.badge == IndicatorFace::Badge::spinner && QWidget::isVisible())
        m_spinner.start();
    else if (face.badge != IndicatorFace::Badge::spinner)
        m_spinner.stop();
    update();
}

void IndicatorWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    // Moving in by half a pixel puts the 1 px border on pixel centres, so it is not cut off at the
    // window edge.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(IndicatorColors::cardBorder(), 1));
    painter.setBrush(IndicatorColors::card());
    painter.drawRoundedRect(card, 22, 22);

    // The badge is vertically centred: (88 - 40) / 2 = 24.
    paintBadge(painter, QRectF(inset, (height - badgeSize) / 2.0, badgeSize, badgeSize));

    const QRect titleRow(columnX, titleRowY, columnWidth, titleRowHeight);
    painter.setFont(sizedFont(QFontDatabase::systemFont(QFontDatabase::FixedFont), 11, QFont::Medium));
    painter.setPen(white(0.65));
    // The timer is measured and drawn first so that the title can give up its width.
    const int timerWidth = painter.fontMetrics().horizontalAdvance(m_face.timerText);
    painter.drawText(titleRow, Qt::AlignRight | Qt::AlignVCenter, m_face.timerText);

    painter.setFont(sizedFont(font(), 12, QFont::DemiBold));
    painter.setPen(white(1));
    // The title ends 8 px before the timer and is elided with an ellipsis, so a long title never
    // overlaps the time.
    const QRect titleArea = titleRow.adjusted(0, 0, -(timerWidth + 8), 0);
    painter.drawText(titleArea, Qt::AlignLeft | Qt::AlignVCenter,
        painter.fontMetrics().elidedText(m_face.title, Qt::ElideRight, titleArea.width()));

    // When the bars are shown they are their own child widget and paint themselves, so only the
    // detail text is painted here.
    if (!m_face.showsLevelBars) {
        const QRect lowerRow(columnX, lowerRowY, columnWidth, LevelBarsWidget::rowHeight);
        painter.setFont(sizedFont(font(), 10, QFont::Normal));
        painter.setPen(white(0.7));
        painter.drawText(lowerRow, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            painter.fontMetrics().elidedText(m_face.detail, Qt::ElideRight, lowerRow.width()));
    }
}

void IndicatorWindow::paintBadge(QPainter& painter, QRectF area)
{
    QColor halo = IndicatorColors::accent();
    // The halo is the accent at 15% opacity behind either badge.
    halo.setAlphaF(0.15f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(halo);
    painter.drawEllipse(area);
    const QPointF centre = area.center();

    if (m_face.badge == IndicatorFace::Badge::spinner) {
        // A small arc turning once a second.
        const QRectF ring(centre.x() - 8, centre.y() - 8, 16, 16);
        painter.setPen(QPen(white(0.25), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(ring);
        painter.setPen(QPen(white(1), 2, Qt::SolidLine, Qt::RoundCap));
        // Qt angles count in sixteenths of a degree and run counter-clockwise, so negating the
        // animated value makes the arc turn clockwise; at 90 it starts at -1440, a quarter turn
        // clockwise from three o'clock.
        const int start = int(-m_spinner.currentValue().toDouble() * 16);
        // The arc spans 100 of the 360 degrees.
        painter.drawArc(ring, start, 100 * 16);
        return;
    }

    // A filled microphone about 18 high: the head, the cradle, the stand.
    const QColor accent = IndicatorColors::accent();
    painter.setBrush(accent);
    // The head runs from 9 px above the centre to 2.5 px below it, with fully rounded ends (radius
    // equal to half its width).
    painter.drawRoundedRect(QRectF(centre.x() - 3.5, centre.y() - 9, 7, 11.5), 3.5, 3.5);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(accent, 1.8, Qt::SolidLine, Qt::RoundCap));
    // From 180 degrees with a 180 degree span, this draws the lower half of the ellipse, a cup
    // whose bottom is at centre + 5.5.
    painter.drawArc(QRectF(centre.x() - 6, centre.y() - 5, 12, 10.5), 180 * 16, 180 * 16);
    // The stand drops from the cup's bottom at +5.5 to the base at +8.5, so the whole microphone
    // spans -9 to +8.5, about 18 px.
    painter.drawLine(QPointF(centre.x(), centre.y() + 5.5), QPointF(centre.x(), centre.y() + 8.5));
    painter.drawLine(QPointF(centre.x() - 3.5, centre.y() + 8.5), QPointF(centre.x() + 3.5, centre.y() + 8.5));
}
