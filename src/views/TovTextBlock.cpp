/*
 * Turns a read-only QTextEdit into a block as tall as its text. heightForWidth lays out the text
 * at a given width, the size hints follow it, and the wheel is left to the page. With a maximum
 * line count, the shown text is cut to that many lines with an ellipsis, and the height is cut to
 * match. m_shownWidth records the width the text was cut for (−1 forces a new cut), and
 * m_cachedWidth with m_cachedHeight memoizes heightForWidth. The static estimatedHeight overloads
 * give a cheap guess for rows not yet built.
 */
#include "views/TovTextBlock.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>
#include <memory>

// The estimates take every character to be as wide as the font's average.
namespace {

qsizetype wrappedLines(qsizetype length, const TovTextBlock::Metrics& metrics, int width)
{
    // There is at least one character per line and at least one line, even for empty text. For
    // example, 100 characters at width 7 in 350 gives 50 per line and 2 lines.
    const qreal perLine = std::max<qreal>(1, width / metrics.characterWidth);
    return std::max<qsizetype>(1, qsizetype(std::ceil(qreal(length) / perLine)));
}

int linesHeight(qsizetype lines, const TovTextBlock::Metrics& metrics, int maximumLines)
{
    // Capped only when a maximum is set, then rounded up: 3 lines of 19.5 give 59.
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
    // No scroll bars: the widget's height is meant to hold all its shown text.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    // A word wider than the line breaks anywhere instead of overflowing.
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    document()->setDocumentMargin(0);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
    viewport()->setCursor(Qt::IBeamCursor);
    // Click focus lets the mouse select text, while Tab passes it by.
    setFocusPolicy(Qt::ClickFocus);

    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Tells layouts that the height depends on the width, so they call heightForWidth.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void TovTextBlock::setText(const QString& text)
{
    // Skipped only when the text is equal and has already been shown; m_shownWidth −1 means not
    // yet shown.
    if (text == m_text && m_shownWidth >= 0)
        return;
    m_text = text;
    // Reset before showText so it cuts again at any width; the height cache is reset afterwards,
    // so the next heightForWidth measures the new text.
    m_shownWidth = -1;
    showText();
    m_cachedWidth = -1;
    updateGeometry();
}

void TovTextBlock::setMaximumLineCount(int lines)
{
    // Negative counts become 0, which means no limit.
    m_maximumLines = qMax(0, lines);
    m_shownWidth = -1;
    showText();
    m_cachedWidth = -1;
    updateGeometry();
}

// The whole text laid out at `width`, in the block's font and wrapping.
std::unique_ptr<QTextDocument> TovTextBlock::layOut(int width) const
{
    // A separate document, so measuring at another width leaves the shown document alone. It holds
    // the full text, not the cut one.
    std::unique_ptr<QTextDocument> doc(new QTextDocument);
    doc->setDefaultFont(document()->defaultFont());
    doc->setDefaultTextOption(document()->defaultTextOption());
    doc->setDocumentMargin(0);
    doc->setPlainText(m_text);
    QTextCursor cursor(doc.get());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    // The same spacing that applyLineSpacing gives the shown document, so the two lay out alike.
    format.setLineHeight(m_lineSpacing, QTextBlockFormat::LineDistanceHeight);
    cursor.mergeBlockFormat(format);
    // The width is at least 1.
    doc->setTextWidth(qMax(1, width));
    // Laid out now, so that its blocks know their lines.
    doc->size();
    return doc;
}

// The text as shown at `width`: all of it, or, when it takes more than the
// maximum number of lines, its first lines with an ellipsis ending the last.
QString TovTextBlock::shownText(int width) const
{
    // With no limit, no width or no text, there is nothing to cut.
    if (m_maximumLines <= 0 || width <= 0 || m_text.isEmpty())
        return m_text;
    const std::unique_ptr<QTextDocument> doc = layOut(width);
    int lines = 0;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        QTextLayout* layout = block.layout();
        if (!layout)
            continue;
        for (int i = 0; i < layout->lineCount(); ++i) {
            // Lines are counted across blocks, so with a maximum of 2, a one-line paragraph
            // followed by a long one stops at the long one's first line.
            if (++lines < m_maximumLines)
                continue;
            const QTextLine line = layout->lineAt(i);
            const int start = block.position() + line.textStart();
            const int end = start + line.textLength();
            // If only whitespace follows that line, the whole text fits and is returned uncut.
            if (end >= m_text.size() || m_text.mid(end).trimmed().isEmpty())
                return m_text;
            QString last = m_text.mid(start, end - start);
            while (!last.isEmpty() && last.back().isSpace())
                last.chop(1);
            const QString ellipsis(QChar(0x2026));
            const QFontMetricsF metrics(document()->defaultFont());
            // Characters are dropped from the end until line plus ellipsis fits the width. A
            // surrogate pair goes as a whole, so no half character is left, and trailing spaces
            // are dropped after each cut.
            while (!last.isEmpty() && metrics.horizontalAdvance(last + ellipsis) > width) {
                last.chop(last.size() >= 2 && last.back().isLowSurrogate() ? 2 : 1);
                while (!last.isEmpty() && last.back().isSpace())
                    last.chop(1);
            }
            // Everything before the last line is kept as it is.
            return m_text.left(start) + last + ellipsis;
        }
    }
    return m_text;
}

// Puts the text as shown at the block's width into the document, from its
// first line.
void TovTextBlock::showText()
{
    const int width = viewport()->width();
    // Nothing to do once shown if there is no limit (the whole text shows at any width) or the
    // width is unchanged.
    if (m_shownWidth >= 0 && (m_maximumLines == 0 || width == m_shownWidth))
        return;
    const QString shown = shownText(width);
    m_shownWidth = width;
    // The document is replaced only when the shown text differs, so unchanged text keeps its
    // selection; the spacing is then applied to the new blocks.
    if (shown != toPlainText() || document()->isEmpty()) {
        setPlainText(shown);
        applyLineSpacing();
    }
    // The block is shown from its first line.
    verticalScrollBar()->setValue(0);
}

void TovTextBlock::applyLineSpacing()
{
    QTextCursor cursor(document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    // LineDistanceHeight adds m_lineSpacing pixels between lines.
    format.setLineHeight(m_lineSpacing, QTextBlockFormat::LineDistanceHeight);
    cursor.mergeBlockFormat(format);
}

// The height of the laid-out text at `width`, limited to the first lines
// when a maximum is set.
int TovTextBlock::documentHeight(int width) const
{
    // Without a limit, the shown document already holds the whole text, so it is measured in place
    // at the asked width, and its own width is restored afterwards.
    if (m_maximumLines == 0) {
        QTextDocument* doc = document();
        const qreal previousWidth = doc->textWidth();
        doc->setTextWidth(qMax(1, width));
        const qreal height = doc->size().height();
        doc->setTextWidth(previousWidth);
        return int(std::ceil(height));
    }
    // With a limit, the full text is laid out in a scratch document, and the height is cut at the
    // bottom of the last allowed line.
    const std::unique_ptr<QTextDocument> doc = layOut(width);
    qreal height = doc->size().height();
    {
        int lines = 0;
        for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
            QTextLayout* layout = block.layout();
            if (!layout)
                continue;
            // Line positions are relative to their block, so the block's top is added.
            const QPointF origin = doc->documentLayout()->blockBoundingRect(block).topLeft();
            for (int i = 0; i < layout->lineCount(); ++i) {
                if (++lines == m_maximumLines) {
                    const QTextLine line = layout->lineAt(i);
                    // With the spacing under it, as under the last line of
                    // a text that ends there: the shown text never scrolls.
                    height = qMin(height, origin.y() + line.y() + line.height() + m_lineSpacing);
                }
            }
        }
    }
    return int(std::ceil(height));
}

TovTextBlock::Metrics TovTextBlock::metrics(const QFont& font, qreal lineSpacing)
{
    const QFontMetricsF metrics(font);
    // The average width is at least 1, so wrappedLines never divides by zero; the line height
    // includes the spacing.
    return { std::max<qreal>(1, metrics.averageCharWidth()), metrics.height() + lineSpacing };
}

int TovTextBlock::estimatedHeight(const QString& text, const Metrics& metrics, int width, int maximumLines)
{
    qsizetype lines = 0;
    qsizetype start = 0;
    for (;;) {
        // Each paragraph between newlines wraps on its own, and an empty paragraph still counts as
        // one line: "ab\n\ncd" gives 3 lines at any width.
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
    // Cached per width; setText, setMaximumLineCount, and font or contents-rect changes reset
    // m_cachedWidth to −1.
    if (width != m_cachedWidth) {
        const QMargins m = contentsMargins();
        // The margins are taken off the width before layout and added to the height after it.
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
    // At least minimumHintWidth, so a block that is not yet sized still gets a usable hint.
    const int width = qMax(minimumHintWidth, this->width());
    return { width, heightForWidth(width) };
}

QSize TovTextBlock::minimumSizeHint() const
{
    // A minimum width of 0 lets layouts narrow it; the minimum height is the height at its current
    // width.
    return { 0, heightForWidth(qMax(minimumHintWidth, width())) };
}

void TovTextBlock::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    // Cut again for the new viewport width, then ask the layout again if the height needed at this
    // width differs from the current one.
    showText();
    const int wanted = heightForWidth(width());
    if (wanted != height())
        updateGeometry();
}

// The block is as tall as its text: the wheel scrolls the page around it.
void TovTextBlock::wheelEvent(QWheelEvent* event)
{
    // Ignored, so the event goes on to the parent and the page scrolls.
    event->ignore();
}
