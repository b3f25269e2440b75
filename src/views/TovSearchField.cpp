/*
 * A rounded search box that lays a magnifying-glass symbol, a frameless line edit and a clear
 * button in one row, and paints its own white ground and outline behind them. The line edit holds
 * the text. Each edit runs through one lambda that shows or hides the clear button and re-emits
 * textChanged, and setText() does the same work by hand while the edit's signals are blocked.
 * Focus is routed to the edit, and an event filter on it repaints the frame so that the focus ring
 * follows the edit's focus.
 */
#include "views/TovSearchField.h"

#include "views/TovFocus.h"
#include "views/TovFont.h"
#include "views/TovIcons.h"
#include "views/TovPalette.h"
#include "views/TovShape.h"
#include "views/TovSymbolView.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QToolButton>

TovSearchField::TovSearchField(const QString& placeholder, QWidget* parent)
    : QWidget(parent)
    , m_glass(new TovSymbolView(
          QStringLiteral("magnifyingglass"), TovIcons::boxForFontSize(12), TovPalette::muted(), QFont::Normal, this))
    , m_edit(new QLineEdit(this))
    , m_clear(new QToolButton(this))
{
    // One 12-point size sets the widget's font and the edit's font, and through boxForFontSize(12)
    // it also sizes the glass and the clear button, so the three line up in the row.
    const QFont font = TovFont::system(12);
    setFont(font);

    m_edit->setObjectName(QStringLiteral("searchText"));
    m_edit->setFrame(false);
    m_edit->setFont(font);
    m_edit->setPlaceholderText(placeholder);
    m_edit->setTextMargins(0, 0, 0, 0);
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    // A transparent base lets the white ground painted in paintEvent show through the frameless
    // edit, instead of the edit filling its own base over it.
    QPalette editPalette = m_edit->palette();
    editPalette.setColor(QPalette::Base, Qt::transparent);
    editPalette.setColor(QPalette::Text, TovPalette::ink());
    editPalette.setColor(QPalette::PlaceholderText, TovPalette::withOpacity(TovPalette::muted(), 0.8));
    m_edit->setPalette(editPalette);
    m_edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    // The clear button is a square with the glass's box as its side, and its icon fills the whole
    // button.
    const int clearSide = int(TovIcons::boxForFontSize(12));
    m_clear->setObjectName(QStringLiteral("clearSearch"));
    m_clear->setAccessibleName(tr("Clear search"));
    m_clear->setToolTip(tr("Clear search"));
    m_clear->setIcon(TovIcons::icon(QStringLiteral("xmark.circle.fill"), TovPalette::muted()));
    m_clear->setIconSize({ clearSide, clearSide });
    m_clear->setFixedSize(clearSide, clearSide);
    m_clear->setAutoRaise(true);
    // The arrow cursor here overrides the I-beam that the whole field sets further down. NoFocus
    // means a click on the button leaves keyboard focus where it was.
    m_clear->setCursor(Qt::ArrowCursor);
    m_clear->setFocusPolicy(Qt::NoFocus);
    // A plain button: the symbol alone, no bezel even under the pointer.
    m_clear->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 0; }"));
    // The button stays hidden until the first non-empty text arrives through updateClearButton.
    m_clear->hide();

    auto* layout = new QHBoxLayout(this);
    // The padding is the band around the row that paintEvent fills and that mousePressEvent turns
    // into a click on the edit.
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(8);
    layout->addWidget(m_glass, 0, Qt::AlignVCenter);
    layout->addWidget(m_edit, 1, Qt::AlignVCenter);
    layout->addWidget(m_clear, 0, Qt::AlignVCenter);

    // Giving focus to the field, by tab or by setFocus(), gives it to the edit.
    setFocusProxy(m_edit);
    // Lets eventFilter see the edit's FocusIn and FocusOut, which do not reach this widget on
    // their own.
    m_edit->installEventFilter(this);
    setCursor(Qt::IBeamCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    // Runs for typed edits and for any setText on the edit whose signals are not blocked.
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString& text) {
        updateClearButton();
        emit textChanged(text);
    });
    // The edit gets focus back so typing can resume at once after clearing.
    connect(m_clear, &QToolButton::clicked, this, [this] {
        clear();
        m_edit->setFocus(Qt::OtherFocusReason);
    });
}

QString TovSearchField::text() const
{
    return m_edit->text();
}

void TovSearchField::setText(const QString& text)
{
    {
        // Blocking the edit's signals keeps the lambda above from emitting a second textChanged.
        // The button update and the single emit are then done by hand below, and the emit happens
        // even when the text was already equal, so setText("a") over "a" still emits
        // textChanged("a").
        const QSignalBlocker blocker(m_edit);
        if (m_edit->text() != text)
            m_edit->setText(text);
    }
    updateClearButton();
    emit textChanged(m_edit->text());
}

QString TovSearchField::placeholder() const
{
    return m_edit->placeholderText();
}

void TovSearchField::setPlaceholder(const QString& placeholder)
{
    m_edit->setPlaceholderText(placeholder);
    emit placeholderChanged(placeholder);
}

void TovSearchField::clear()
{
    // Goes through setText, so clearing also hides the button and emits textChanged with an empty
    // string.
    setText(QString());
}

void TovSearchField::updateClearButton()
{
    // Any text counts, spaces included: the search is used as typed.
    m_clear->setVisible(!m_edit->text().isEmpty());
}

void TovSearchField::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    // The white ground is filled first, so the edit and the buttons are drawn on top of it.
    painter.fillPath(TovShape::continuousRoundedRect(bounds, cornerRadius), Qt::white);
    // While the edit has focus, the ring takes the outline's place, and the early return skips the
    // outline.
    if (m_edit->hasFocus()) {
        TovFocus::paintRing(painter, bounds, cornerRadius);
        return;
    }
    painter.setPen(QPen(TovPalette::line(), 1));
    painter.setBrush(Qt::NoBrush);
    // strokeOutline insets the path by half the pen width, so the 1-pixel line lies inside the
    // widget's bounds and is not clipped at the edge.
    painter.drawPath(TovShape::strokeOutline(bounds, cornerRadius));
}

bool TovSearchField::eventFilter(QObject* watched, QEvent* event)
{
    // The ring comes and goes with the field's focus.
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    // The events are only observed here, never consumed, so the edit still handles its own focus.
    return QWidget::eventFilter(watched, event);
}

void TovSearchField::mousePressEvent(QMouseEvent* event)
{
    // A click on the padding or the glass puts the cursor in the field.
    m_edit->setFocus(Qt::MouseFocusReason);
    // Accepting the press keeps it from propagating to the parent widget.
    event->accept();
}
