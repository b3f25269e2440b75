/*
 * Provides the frame that the editor sheets derive from: a fixed-width, window-modal dialog laid
 * out in one column. The column holds the title, the groups and rows a subclass inserts, a hidden
 * error line, and a right-aligned Cancel and Save row. A subclass adds content with addGroup() or
 * addRow(), which always insert above the error line, sets its initial focus and tab order, and
 * implements save(); Cancel rejects the dialog and Save calls save(). fitHeight() keeps the height
 * equal to the content's: it runs when an error is set and on every layout request while the sheet
 * is visible, and a flag stops it from re-entering through the requests it causes itself. Return
 * and Enter go first to the focused button through TovFocus.
 */
#include "views/TovEditorSheet.h"

#include "views/TovFocus.h"
#include "views/TovFont.h"
#include "views/TovLabel.h"
#include "views/TovLayout.h"
#include "views/TovPalette.h"
#include "views/TovPrimaryButtonStyle.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

TovEditorSheet::TovEditorSheet(int width, const QString& title, const QString& saveTitle, QWidget* parent)
    : QDialog(parent)
    , m_layout(new QVBoxLayout(this))
    , m_title(new TovLabel(title, TovFont::system(22, QFont::DemiBold, TovFont::Design::Rounded), this))
    , m_error(new TovLabel({}, TovFont::system(11), TovPalette::failureText(), this))
    , m_cancel(new QPushButton(tr("Cancel"), this))
    , m_save(new QPushButton(saveTitle, this))
{
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    // The sheet is drawn in the window's palette and font, whatever the
    // desktop's own colour scheme.
    setAttribute(Qt::WA_WindowPropagation);
    QPalette ground = palette();
    ground.setColor(QPalette::Window, TovPalette::canvas());
    setPalette(ground);
    // Without auto-fill, the canvas colour set on the Window role would not be painted behind the
    // children.
    setAutoFillBackground(true);
    setFixedWidth(width);
    setSizeGripEnabled(false);

    m_layout->setContentsMargins(padding, padding, padding, padding);
    m_layout->setSpacing(spacing);
    m_title->setObjectName(QStringLiteral("sheetTitle"));
    m_title->setWordWrap(true);
    m_layout->addWidget(m_title);

    m_error->setObjectName(QStringLiteral("editorError"));
    m_error->setWordWrap(true);
    m_error->hide();
    m_layout->addWidget(m_error);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(TovLayout::defaultSpacing);
    buttons->addStretch(1);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    // Cancel does not become the default when it takes the focus, so Save stays the dialog's
    // default button.
    m_cancel->setAutoDefault(false);
    m_save->setObjectName(QStringLiteral("saveButton"));
    TovPrimaryButtonStyle::apply(m_save);
    m_save->setDefault(true);
    m_save->setCursor(Qt::PointingHandCursor);
    buttons->addWidget(m_cancel, 0, Qt::AlignVCenter);
    buttons->addWidget(m_save, 0, Qt::AlignVCenter);
    m_layout->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
}

QLabel* TovEditorSheet::titleLabel() const
{
    return m_title;
}

QLabel* TovEditorSheet::errorLine() const
{
    return m_error;
}

void TovEditorSheet::addGroup(const QString& caption, const QList<QWidget*>& widgets)
{
    auto* group = new QWidget(this);
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(groupSpacing);
    layout->addWidget(new TovLabel(caption, TovFont::system(12, QFont::Medium), group));
    for (QWidget* widget : widgets) {
        // Each widget is reparented into the group, wherever it was before.
        widget->setParent(group);
        layout->addWidget(widget);
    }
    addRow(group);
}

void TovEditorSheet::addRow(QWidget* row)
{
    // Above the error line and the buttons.
    m_layout->insertWidget(m_layout->indexOf(m_error), row);
}

void TovEditorSheet::setEditorError(const QString& message)
{
    // Kept separately from the label text, for the editorError property.
    m_editorError = message;
    m_error->setText(message);
    m_error->show();
    // The height is fitted at once rather than left for a later layout request.
    fitHeight();
    emit editorErrorChanged();
}

void TovEditorSheet::setSaveEnabled(bool enabled)
{
    m_save->setEnabled(enabled);
}

void TovEditorSheet::fitHeight()
{
    // Activating layouts below can send layout requests that reach event() and would call this
    // again.
    if (m_fitting)
        return;
    m_fitting = true;
    // A group learns of a change inside it only when its posted layout
    // request arrives, and the sheet after that: lay the groups out now,
    // innermost first, so that the height below is that of the new content.
    QList<QWidget*> inner = findChildren<QWidget*>();
    // Counts the parent steps from the widget up to the sheet. For example, a field inside a group
    // has depth 2 and the group has depth 1.
    const auto depth = [this](const QWidget* widget) {
        int levels = 0;
        for (; widget && widget != this; widget = widget->parentWidget())
            ++levels;
        return levels;
    };
    // Sorted deepest first, and stable, so that siblings keep their order.
    std::stable_sort(inner.begin(), inner.end(),
        [&](const QWidget* a, const QWidget* b) { return depth(a) > depth(b); });
    for (QWidget* widget : std::as_const(inner)) {
        // A child that is a window has its own size, which is not part of the sheet's height.
        if (widget->layout() && !widget->isWindow())
            widget->layout()->activate();
    }
    m_layout->invalidate();
    m_layout->activate();
    // A layout with wrapping text is asked for its height at the sheet's fixed width; otherwise
    // the size hint is used.
    const int height = m_layout->hasHeightForWidth() ? m_layout->totalHeightForWidth(width()) : sizeHint().height();
    setFixedHeight(qMax(height, m_layout->totalMinimumSize().height()));
    m_fitting = false;
}

void TovEditorSheet::setInitialFocus(QWidget* field)
{
    m_initialFocus = field;
}

void TovEditorSheet::setReadingOrder(const QList<QWidget*>& controls)
{
    QList<QWidget*> order = controls;
    order << m_cancel << m_save;
    // Links neighbouring pairs. For example, [a, b] gives a → b, b → Cancel and Cancel → Save.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));
}

// Whatever changes inside the sheet later (a message that wraps, a row that
// comes or goes), the sheet keeps the height of its content.
bool TovEditorSheet::event(QEvent* event)
{
    const bool handled = QDialog::event(event);
    // The base class handles the event first; only a visible sheet refits.
    if (event->type() == QEvent::LayoutRequest && isVisible())
        fitHeight();
    return handled;
}

void TovEditorSheet::keyPressEvent(QKeyEvent* event)
{
    // Falls to the dialog's own handling, including its default button, only when no focused
    // button was pressed.
    if (!TovFocus::pressFocusedButton(*this, *event))
        QDialog::keyPressEvent(event);
}

void TovEditorSheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    QWidget* focused = focusWidget();
    // The initial field is focused only if Qt has not already put the focus on a child.
    if (m_initialFocus && (!focused || focused == this))
        m_initialFocus->setFocus(Qt::OtherFocusReason);
}
