#pragma once

#include <QTextEdit>
#include <memory>

// A block of text that the user can select and copy but not edit: shown
// verbatim (plain text), wrapped at the width it is given, with extra space
// between its lines, and as tall as its lines. With a maximum number of
// lines, a longer text shows its first lines, the last of them ending in an
// ellipsis. It always shows its text from the top and never scrolls.
class TovTextBlock : public QTextEdit {
    Q_OBJECT
public:
    TovTextBlock(const QFont& font, qreal lineSpacing, QWidget* parent = nullptr);

    // The whole text, also when only its first lines are shown.
    QString text() const { return m_text; }
    void setText(const QString& text);
    // 0 for no limit.
    void setMaximumLineCount(int lines);
    int maximumLineCount() const { return m_maximumLines; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The width the size hint assumes before the block has one of its own.
    static constexpr int minimumHintWidth = 120;

    // What an estimate of a block's height needs of its font and spacing.
    struct Metrics {
        qreal characterWidth = 1;
        qreal lineHeight = 0;
    };
    static Metrics metrics(const QFont& font, qreal lineSpacing);
    // About the height a block of `text` would have at `width`, from the
    // text's length alone: quick enough to ask for thousands of texts.
    static int estimatedHeight(const QString& text, const Metrics& metrics, int width, int maximumLines = 0);
    // The same for a text of one paragraph of `length` characters.
    static int estimatedHeight(qsizetype length, const Metrics& metrics, int width, int maximumLines = 0);

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void applyLineSpacing();
    int documentHeight(int width) const;
    std::unique_ptr<QTextDocument> layOut(int width) const;
    QString shownText(int width) const;
    void showText();

    QString m_text;
    // The width the shown text was made for; -1 before it is shown.
    int m_shownWidth = -1;
    qreal m_lineSpacing;
    int m_maximumLines = 0;
    // The last height asked for, by width: layouts ask again and again.
    mutable int m_cachedWidth = -1;
    mutable int m_cachedHeight = 0;
};
