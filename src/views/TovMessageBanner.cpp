/*
 * Lays out the banner's row of symbol, selectable message and dismiss button, and recolours all
 * three together whenever a message is set, while paintEvent() lays the faint ground behind them.
 * m_isFailure picks both the colours and the ground; m_isError is only stored for isError(). The
 * constructor ends by setting an empty status, so the first paint already has matching colours.
 */
#include "views/TovMessageBanner.h"

#include "views/TovFont.h"
#include "views/TovIcons.h"
#include "views/TovLabel.h"
#include "views/TovPalette.h"
#include "views/TovPlainButton.h"
#include "views/TovSymbolView.h"

#include <QHBoxLayout>
#include <QPainter>

TovMessageBanner::TovMessageBanner(QWidget* parent)
    : QWidget(parent)
    , m_icon(new TovSymbolView({}, TovIcons::boxForFontSize(13), {}, QFont::Normal, this))
    , m_text(new TovLabel({}, TovFont::system(12), this))
    , m_dismiss(new TovPlainButton(QStringLiteral("xmark"), {}, TovFont::system(12), TovPalette::ink(), this))
{
    setObjectName(QStringLiteral("messageBanner"));
    m_text->setObjectName(QStringLiteral("bannerMessage"));
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_dismiss->setObjectName(QStringLiteral("dismissMessage"));
    m_dismiss->setAccessibleName(tr("Dismiss message"));
    m_dismiss->setToolTip(tr("Dismiss message"));
    m_dismiss->setPadding(QMargins(4, 2, 4, 2));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(10);
    layout->addWidget(m_icon, 0, Qt::AlignVCenter);
    // The message takes the room up to the dismiss button, so that a long
    // one wraps across the whole band.
    layout->addWidget(m_text, 1, Qt::AlignVCenter);
    layout->addWidget(m_dismiss, 0, Qt::AlignVCenter);
    // Fixed vertically, so the banner is exactly as tall as its layout asks for, wrapped lines
    // included.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    // Signal to signal: the click is only reported, and whoever owns the banner decides whether to
    // hide it.
    connect(m_dismiss, &TovPlainButton::clicked, this, &TovMessageBanner::dismissed);
    setMessage({}, false);
}

void TovMessageBanner::setMessage(const QString& message, bool isError)
{
    // In this form an error is always drawn as a failure and a status as a success.
    setMessage(message, isError, isError);
}

void TovMessageBanner::setMessage(const QString& message, bool isError, bool isFailure)
{
    m_isError = isError;
    m_isFailure = isFailure;
    const QColor color = isFailure ? TovPalette::failureText() : TovPalette::ink();
    m_icon->setSymbol(isFailure ? QStringLiteral("exclamationmark.circle") : QStringLiteral("checkmark.circle"));
    m_icon->setColor(color);
    m_text->setText(message);
    m_text->setTextColor(color);
    m_dismiss->setColor(color);
    // The ground is painted here rather than by a child, so the banner itself must repaint when
    // the failure state changes.
    update();
}

QString TovMessageBanner::message() const
{
    return m_text->text();
}

void TovMessageBanner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor ground = m_isFailure ? TovPalette::systemRed() : TovPalette::systemGreen();
    // withOpacity multiplies with the colour's own alpha; systemRed is opaque, so the ground is
    // red at alpha 0.06.
    painter.fillRect(rect(), TovPalette::withOpacity(ground, 0.06));
}
