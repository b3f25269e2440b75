#include "views/TovTextBlock.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QWheelEvent>
#include <cmath>

// The estimates take every character to be as wide as the font's average.
namespace {

qsizetype wrappedLines(qsizetype length, const TovTextBlock::Metrics& metrics, int width)
{
    const qreal perLine = std::max<qreal>(1, width / metrics.characterWidth);
    return std::max<qsizetype>(1, qsizetype(std::ceil(qreal(length) / perLine)));
}

int linesHeight(qsizetype lines, const TovTextBlock::Metrics& metrics, int maximumLines)
{
    if (maximumLines > 0)
        lines = std::min<qsizetype>(lines, maximumLines);
    return int(std::ceil(qreal(lines) * metrics.lineHeight));
}

} // namespace

TovTextBlock::TovTextBlock(const QFont& font, qreal lineSpacing, QWidget* parent)
    : QTextEdit(parent)
    , m_lineSpacing(lineSpacing)
{
    setFont(font);
    document()->setDefaultFont(font);
    setReadOnly(true);
    setAcceptRichText(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    document()->setDocumentMargin(0);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
    viewport()->setCursor(Qt::IBeamCursor);
    setFocusPolicy(Qt::ClickFocus);

    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void TovTextBlock::setText(const QString& text)
{
    if (text == m_text && !document()->isEmpty())
        return;
    m_text = text;
    setPlainText(text);
    applyLineSpacing();
    m_cachedWidth = -1;
    updateGeometry();
}

void TovTextBlock::setMaximumLineCount(int lines)
{
    m_maximumLines = qMax(0, lines);
    m_cachedWidth = -1;
    updateGeometry();
}

void TovTextBlock::applyLineSpacing()
{
    QTextCursor cursor(document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setLineHeight(m_lineSpacing, QTextBlockFormat::LineDistanceHeight);
    cursor.mergeBlockFormat(format);
}

// The height of the laid-out text at `width`, limited to the first lines
// when a maximum is set.
int TovTextBlock::documentHeight(int width) const
{
    QTextDocument* doc = document();
    const qreal previousWidth = doc->textWidth();
    doc->setTextWidth(qMax(1, width));
    qreal height = doc->size().height();
    if (m_maximumLines > 0) {
        int lines = 0;
        for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
            QTextLayout* layout = block.layout();
            if (!layout)
                continue;
            const QPointF origin = doc->documentLayout()->blockBoundingRect(block).topLeft();
            for (int i = 0; i < layout->lineCount(); ++i) {
                if (++lines == m_maximumLines) {
                    const QTextLine line = layout->lineAt(i);
                    height = qMin(height, origin.y() + line.y() + line.height());
                }
            }
        }
    }
    doc->setTextWidth(previousWidth);
    return int(std::ceil(height));
}

TovTextBlock::Metrics TovTextBlock::metrics(const QFont& font, qreal lineSpacing)
{
    const QFontMetricsF metrics(font);
    return { std::max<qreal>(1, metrics.averageCharWidth()), metrics.height() + lineSpacing };
}

int TovTextBlock::estimatedHeight(const QString& text, const Metrics& metrics, int width, int maximumLines)
{
    qsizetype lines = 0;
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        lines += wrappedLines((end < 0 ? text.size() : end) - start, metrics, width);
        if (end < 0)
            break;
        start = end + 1;
    }
    return linesHeight(lines, metrics, maximumLines);
}

int TovTextBlock::estimatedHeight(qsizetype length, const Metrics& metrics, int width, int maximumLines)
{
    return linesHeight(wrappedLines(length, metrics, width), metrics, maximumLines);
}

int TovTextBlock::heightForWidth(int width) const
{
    if (width != m_cachedWidth) {
        const QMargins m = contentsMargins();
        m_cachedHeight = documentHeight(width - m.left() - m.right()) + m.top() + m.bottom();
        m_cachedWidth = width;
    }
    return m_cachedHeight;
}

void TovTextBlock::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ContentsRectChange)
        m_cachedWidth = -1;
    QTextEdit::changeEvent(event);
}

QSize TovTextBlock::sizeHint() const
{
    const int width = qMax(minimumHintWidth, this->width());
    return { width, heightForWidth(width) };
}

QSize TovTextBlock::minimumSizeHint() const
{
    return { 0, heightForWidth(qMax(minimumHintWidth, width())) };
}

void TovTextBlock::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    const int wanted = heightForWidth(width());
    if (wanted != height())
        updateGeometry();
}

// The block is as tall as its text: the wheel scrolls the page around it.
void TovTextBlock::wheelEvent(QWheelEvent* event)
{
    event->ignore();
}
