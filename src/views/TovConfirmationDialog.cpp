/*
 * Builds a fixed-width, window-modal confirmation with a bold question, a muted message and two
 * buttons: Cancel in the bordered look and the action in the destructive look. Cancel is the
 * default and has the first focus. The action emits confirmed() before accept(), so a direct
 * connection runs while the dialog is still open. Key presses go first to
 * TovFocus::pressFocusedButton and reach QDialog only when it does not take them.
 */
#include "views/TovConfirmationDialog.h"

#include "views/TovBorderedButtonStyle.h"
#include "views/TovFocus.h"
#include "views/TovFont.h"
#include "views/TovLabel.h"
#include "views/TovLayout.h"
#include "views/TovPalette.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TovConfirmationDialog::TovConfirmationDialog(
    const QString& question, const QString& message, const QString& actionTitle, QWidget* parent)
    : QDialog(parent)
    , m_question(new TovLabel(question, TovFont::system(15, QFont::DemiBold), this))
    , m_message(new TovLabel(message, TovFont::system(12), TovPalette::muted(), this))
    , m_cancel(new QPushButton(tr("Cancel"), this))
    , m_confirm(new QPushButton(actionTitle, this))
{
    setWindowTitle(question);
    // Window-modal blocks only the parent's window, not the whole application.
    setWindowModality(Qt::WindowModal);
    // The window's light palette, whatever the desktop's colour scheme.
    setAttribute(Qt::WA_WindowPropagation);
    QPalette light = palette();
    light.setColor(QPalette::Window, TovPalette::canvas());
    light.setColor(QPalette::WindowText, TovPalette::ink());
    light.setColor(QPalette::ButtonText, TovPalette::ink());
    setPalette(light);
    setAutoFillBackground(true);
    // The fixed width is what the height below is computed for.
    setFixedWidth(dialogWidth);
    setSizeGripEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(10);
    m_question->setObjectName(QStringLiteral("question"));
    m_question->setWordWrap(true);
    // Plain text shows the question and message exactly as given, never read as markup.
    m_question->setTextFormat(Qt::PlainText);
    m_message->setObjectName(QStringLiteral("message"));
    m_message->setWordWrap(true);
    m_message->setTextFormat(Qt::PlainText);
    layout->addWidget(m_question);
    layout->addWidget(m_message);
    layout->addSpacing(10);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(TovLayout::defaultSpacing);
    buttons->addStretch(1);
    for (QPushButton* button : { m_cancel, m_confirm }) {
        button->setFont(TovFont::system(13));
        // With auto-default off, taking the focus never makes a button the default, so Cancel
        // stays the default.
        button->setAutoDefault(false);
        buttons->addWidget(button, 0, Qt::AlignVCenter);
    }
    TovBorderedButtonStyle::apply(m_cancel);
    TovBorderedButtonStyle::apply(m_confirm, TovBorderedButtonStyle::Look::destructive);
    // Return is the safe answer.
    m_cancel->setDefault(true);
    m_cancel->setFocus(Qt::OtherFocusReason);
    layout->addLayout(buttons);
    // As tall as the wrapped texts at the fixed width.
    layout->activate();
    // Word-wrapped labels usually make the layout height-for-width; if they do not, the size
    // hint's height is used.
    setFixedHeight(layout->hasHeightForWidth() ? layout->totalHeightForWidth(dialogWidth) : sizeHint().height());

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        emit confirmed();
        accept();
    });
}

void TovConfirmationDialog::keyPressEvent(QKeyEvent* event)
{
    // Only keys the focus helper leaves go on to QDialog, which handles Escape and the default
    // button.
    if (!TovFocus::pressFocusedButton(*this, *event))
        QDialog::keyPressEvent(event);
}

void TovConfirmationDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Return and Space answer with the focused button: it shows its ring
    // from the start.
    setAttribute(Qt::WA_KeyboardFocusChange);
    // Setting the attribute does not repaint by itself, so a repaint is requested for the ring to
    // appear at once.
    update();
}

QString TovConfirmationDialog::text() const
{
    return m_question->text();
}

QString TovConfirmationDialog::informativeText() const
{
    return m_message->text();
}
