/*
 * Draws a settings window with Tovaly's switch turned on, with every position taken from
 * geometry(width). geometry() stacks a title bar, then a fixed-width sidebar beside a pane holding
 * the heading, the app row and the instruction, then a footnote under the taller of the two. Each
 * text is measured with the same font that paints it. heightForWidth(), both size hints and
 * paintEvent() all call geometry(), so the height a layout grants is the height that gets drawn.
 * The fixed texts come from static functions shared by the drawing and by the accessible name.
 */
#include "views/PermissionPanelIllustration.h"

#include "views/AppBrandIcon.h"
#include "views/TovFont.h"
#include "views/TovIcons.h"
#include "views/TovPalette.h"
#include "views/TovShape.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {

constexpr int kDotSpacing = 5;
constexpr int kSidebarSpacing = 8;
constexpr int kLabelSpacing = 6;
constexpr int kRowSpacing = 8;
constexpr int kToggleHorizontalPadding = 10;
constexpr int kToggleVerticalPadding = 5;
// The pane's smallest width in minimumSizeHint, used when the measured row and heading come out
// narrower.
constexpr int kToggleMinimumRowWidth = 60;

// The same flags measure and draw every wrapped text, so the height geometry() reserves is the
// height the text takes when painted.
constexpr int kWrap = Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop;

QFont captionFont()
{
    return TovFont::system(10);
}
QFont sidebarSymbolFont()
{
    return TovFont::system(22);
}
QFont sidebarFont()
{
    return TovFont::system(11, QFont::DemiBold);
}
QFont headingFont()
{
    return TovFont::system(15, QFont::DemiBold);
}
QFont appNameFont()
{
    return TovFont::system(13, QFont::Medium);
}
QFont toggleFont()
{
    return TovFont::system(9, QFont::Bold);
}
QFont instructionFont()
{
    return TovFont::system(11);
}
QFont footnoteFont()
{
    return TovFont::system(9);
}

// The height of `text` wrapped at `width`.
qreal wrappedHeight(const QFont& font, const QString& text, qreal width)
{
    const QFontMetricsF metrics(font);
    // The box is 1e6 tall so nothing is cut off before measuring. The width is held at 1 or more,
    // so a zero or negative width still wraps and measures.
    return metrics.boundingRect(QRectF(0, 0, std::max(1.0, width), 1e6), kWrap, text).height();
}

qreal textWidth(const QFont& font, const QString& text)
{
    // Rounded up so a box sized from this width is never a fraction too narrow, which would make
    // the text elide.
    return std::ceil(QFontMetricsF(font).horizontalAdvance(text));
}

QRectF centredVertically(qreal x, qreal width, qreal height, const QRectF& band)
{
    // Keeps x and the size and only moves the rect so its centre sits on the band's centre line.
    // For example, a band from 18 to 30 with height 8 gives a top of 20.
    return { x, band.center().y() - height / 2, width, height };
}

} // namespace

PermissionPanelIllustration::PermissionPanelIllustration(
    const QString& title, const QString& symbol, const QString& section, QWidget* parent)
    : QWidget(parent)
    , m_title(title)
    , m_symbol(symbol)
    , m_section(section)
    , m_appIcon(AppBrandIcon::applicationIcon())
{
    // With a fixed vertical policy and height-for-width, the layout picks the width and then asks
    // heightForWidth for the one matching height.
    setObjectName(QStringLiteral("permissionPanelIllustration"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    describeForAccessibility();
}

QString PermissionPanelIllustration::caption()
{
    return tr("Settings · illustrated guide");
}

QString PermissionPanelIllustration::appName()
{
    return QStringLiteral("Tovaly");
}

QString PermissionPanelIllustration::toggleText()
{
    return tr("ON");
}

QString PermissionPanelIllustration::instruction()
{
    return tr("Turn on the switch beside Tovaly.");
}

QString PermissionPanelIllustration::footnote()
{
    return tr("Example screen — labels and appearance can vary by desktop and version.");
}

// One element whose name holds every text, in reading order; the dots and
// the icon add nothing to it.
void PermissionPanelIllustration::describeForAccessibility()
{
    setAccessibleName(
        QStringList { caption(), sidebarText(), m_title, appName(), toggleText(), instruction(), footnote() }.join(
            QStringLiteral(", ")));
}

PermissionPanelIllustration::Geometry PermissionPanelIllustration::geometry(int width) const
{
    Geometry g;
    // At width 520: left = 18, inner = 484, and the first row starts at y = 18.
    const qreal left = padding;
    const qreal inner = std::max<qreal>(width - 2 * padding, 1);
    qreal y = padding;

    // Title bar: the dots at the leading edge, the caption at the trailing one.
    const QFontMetricsF captionMetrics(captionFont());
    // The bar is as tall as the taller of one dot and one caption line.
    g.titleBar = QRectF(left, y, inner, std::max<qreal>(dotSide, captionMetrics.height()));
    // Each dot's x is left + i × 13, which gives 18, 31 and 44 at padding 18.
    for (int i = 0; i < 3; ++i)
        g.dots[i] = centredVertically(left + i * (dotSide + kDotSpacing), dotSide, dotSide, g.titleBar);
    // The caption is right-aligned in the bar and capped at the inner width. paintEvent elides
    // whatever does not fit.
    const qreal captionWidth = std::min(textWidth(captionFont(), caption()), inner);
    g.caption = centredVertically(g.titleBar.right() - captionWidth, captionWidth, captionMetrics.height(), g.titleBar);
    y = g.titleBar.bottom() + spacing;

    // Sidebar: the raised hand over the section's name.
    const qreal handBox = TovIcons::boxForFontSize(sidebarSymbolFont().pixelSize());
    // The sidebar runs from the top of the hand down to the bottom of its wrapped label.
    g.sidebarSymbol = QRectF(left, y, handBox, handBox);
    g.sidebarText = QRectF(left, g.sidebarSymbol.bottom() + kSidebarSpacing, sidebarWidth,
        wrappedHeight(sidebarFont(), sidebarText(), sidebarWidth));
    g.sidebar = QRectF(left, y, sidebarWidth, g.sidebarText.bottom() - y);

    // Pane: heading, Tovaly's row, instruction.
    const qreal paneLeft = left + sidebarWidth + bodySpacing;
    const qreal paneWidth = std::max<qreal>(inner - sidebarWidth - bodySpacing, 1);
    const QFontMetricsF headingMetrics(headingFont());
    const qreal headingBox = TovIcons::boxForFontSize(headingFont().pixelSize());
    const QRectF headingBand(paneLeft, y, paneWidth, std::max(headingBox, headingMetrics.height()));
    g.headingSymbol = centredVertically(paneLeft, headingBox, headingBox, headingBand);
    const qreal headingTextLeft = g.headingSymbol.right() + kLabelSpacing;
    // The heading text gets at most the width left right of its symbol, at least 1, and is elided
    // when painted.
    g.headingText = centredVertically(headingTextLeft,
        std::min(textWidth(headingFont(), m_title), std::max<qreal>(headingBand.right() - headingTextLeft, 1)),
        headingMetrics.height(), headingBand);

    const QFontMetricsF toggleMetrics(toggleFont());
    const qreal toggleWidth = textWidth(toggleFont(), toggleText()) + 2 * kToggleHorizontalPadding;
    const qreal toggleHeight = toggleMetrics.height() + 2 * kToggleVerticalPadding;
    const QFontMetricsF nameMetrics(appNameFont());
    // The row is as tall as the tallest of the icon, a name line and the toggle, plus rowPadding
    // above and below.
    const qreal rowContent = std::max({ qreal(iconSide), nameMetrics.height(), toggleHeight });
    g.appRow = QRectF(paneLeft, headingBand.bottom() + spacing, paneWidth, rowContent + 2 * rowPadding);
    const QRectF rowBand = g.appRow.adjusted(rowPadding, rowPadding, -rowPadding, -rowPadding);
    g.appIcon = centredVertically(rowBand.left(), iconSide, iconSide, rowBand);
    // The toggle sits at the row's trailing edge, sized from its own text plus 10 on each side.
    g.toggle = centredVertically(rowBand.right() - toggleWidth, toggleWidth, toggleHeight, rowBand);
    const qreal nameLeft = g.appIcon.right() + kRowSpacing;
    // The name fills the gap between the icon and the toggle. If the toggle leaves no room, its
    // width becomes 0 rather than negative.
    g.appName = centredVertically(nameLeft,
        std::max<qreal>(std::min(textWidth(appNameFont(), appName()), g.toggle.left() - kRowSpacing - nameLeft), 0),
        nameMetrics.height(), rowBand);

    g.instruction = QRectF(
        paneLeft, g.appRow.bottom() + spacing, paneWidth, wrappedHeight(instructionFont(), instruction(), paneWidth));
    // The pane shares its top y with the sidebar and ends at the instruction's bottom.
    g.pane = QRectF(paneLeft, y, paneWidth, g.instruction.bottom() - y);

    // The footnote starts below whichever column ends lower.
    y = std::max(g.sidebar.bottom(), g.pane.bottom()) + spacing;
    g.footnote = QRectF(left, y, inner, wrappedHeight(footnoteFont(), footnote(), inner));
    // Rounded up so the last wrapped line is never clipped.
    g.height = int(std::ceil(g.footnote.bottom() + padding));
    return g;
}

int PermissionPanelIllustration::heightForWidth(int width) const
{
    return geometry(width).height;
}

QSize PermissionPanelIllustration::sizeHint() const
{
    // Wide enough for the caption beside the dots and for the row at ease.
    const int width = std::max(minimumSizeHint().width(), 520);
    return { width, heightForWidth(width) };
}

QSize PermissionPanelIllustration::minimumSizeHint() const
{
    // Row: 24 + 24 + 16 + 20 = 84, plus the name and the toggle text. Heading: symbol box + 6 +
    // title.
    const qreal row = 2 * rowPadding + iconSide + 2 * kRowSpacing + textWidth(appNameFont(), appName())
        + textWidth(toggleFont(), toggleText()) + 2 * kToggleHorizontalPadding;
    const qreal heading
        = TovIcons::boxForFontSize(headingFont().pixelSize()) + kLabelSpacing + textWidth(headingFont(), m_title);
    const int pane = int(std::ceil(std::max({ row, heading, qreal(kToggleMinimumRowWidth) })));
    // Besides the pane: 2 × 18 + 118 + 18 = 172, so the minimum is never below 232 once the pane's
    // 60 applies.
    const int width = 2 * padding + sidebarWidth + bodySpacing + pane;
    return { width, heightForWidth(width) };
}

void PermissionPanelIllustration::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Drops the cached size hints so the layout asks for the width and height again.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        updateGeometry();
}

void PermissionPanelIllustration::paintEvent(QPaintEvent*)
{
    // Rebuilt from the current width on every paint, matching what heightForWidth gave the layout.
    const Geometry g = geometry(width());
    const QColor ink = palette().color(QPalette::WindowText);
    const QColor& muted = TovPalette::muted();

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    // The rounded background fills the whole widget, and every part is drawn on top of it.
    painter.fillPath(TovShape::continuousRoundedRect(QRectF(rect()), cornerRadius), TovPalette::sidebar());

    // Title bar.
    const QColor dotColors[3] = { TovPalette::systemRed(), TovPalette::systemOrange(), TovPalette::systemGreen() };
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i) {
        // Dots at 70% opacity.
        painter.setBrush(TovPalette::withOpacity(dotColors[i], 0.7));
        painter.drawEllipse(g.dots[i]);
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(muted);
    painter.setFont(captionFont());
    painter.drawText(g.caption, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
        painter.fontMetrics().elidedText(caption(), Qt::ElideRight, int(g.caption.width())));

    // Sidebar.
    TovIcons::paint(&painter, QStringLiteral("hand.raised.fill"), g.sidebarSymbol, muted);
    painter.setPen(muted);
    painter.setFont(sidebarFont());
    painter.drawText(g.sidebarText, kWrap, sidebarText());

    // Pane heading.
    TovIcons::paint(&painter, m_symbol, g.headingSymbol, ink, QFont::DemiBold);
    painter.setPen(ink);
    painter.setFont(headingFont());
    painter.drawText(g.headingText, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        painter.fontMetrics().elidedText(m_title, Qt::ElideRight, int(std::ceil(g.headingText.width()))));

    // Tovaly's row with its switch on.
    painter.fillPath(TovShape::continuousRoundedRect(g.appRow, rowCornerRadius), Qt::white);
    // With no application icon, its place in the row stays empty; the name keeps its position.
    if (!m_appIcon.isNull())
        m_appIcon.paint(&painter, g.appIcon.toAlignedRect());
    painter.setPen(ink);
    painter.setFont(appNameFont());
    painter.drawText(g.appName, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        painter.fontMetrics().elidedText(appName(), Qt::ElideRight, int(std::ceil(g.appName.width()))));
    QPainterPath capsule;
    // Corner radii of half the height round the ends into a capsule.
    capsule.addRoundedRect(g.toggle, g.toggle.height() / 2, g.toggle.height() / 2);
    painter.fillPath(capsule, TovPalette::systemBlue());
    painter.setPen(Qt::white);
    painter.setFont(toggleFont());
    // Not elided, because the toggle's width was sized from this very text.
    painter.drawText(g.toggle, Qt::AlignCenter | Qt::TextSingleLine, toggleText());

    // Instruction and footnote.
    painter.setPen(muted);
    painter.setFont(instructionFont());
    painter.drawText(g.instruction, kWrap, instruction());
    painter.setFont(footnoteFont());
    painter.drawText(g.footnote, kWrap, footnote());
}
