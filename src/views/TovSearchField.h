#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;
class TovSymbolView;

// The search field of the library pages: a magnifying glass, a borderless
// one-line field and, while the text is not empty, a button that clears it;
// on a white rounded ground with a thin outline. The page owns the search
// text: textChanged() reports every edit, setText() puts a text in.
class TovSearchField : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString placeholder READ placeholder WRITE setPlaceholder NOTIFY placeholderChanged)
public:
    explicit TovSearchField(const QString& placeholder = {}, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    QString placeholder() const;
    void setPlaceholder(const QString& placeholder);
    // Empties the text, as the clear button does.
    void clear();

    QLineEdit* lineEdit() const { return m_edit; }
    QToolButton* clearButton() const { return m_clear; }

    static constexpr int padding = 11;
    static constexpr qreal cornerRadius = 9;

signals:
    // After every change of the text, typed or set, and on every setText().
    void textChanged(const QString& text);
    void placeholderChanged(const QString& placeholder);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateClearButton();

    TovSymbolView* m_glass;
    QLineEdit* m_edit;
    QToolButton* m_clear;
};
