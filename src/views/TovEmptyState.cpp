/*
 * Builds the placeholder shown for an empty list: a symbol tile, a wrapped title and a muted,
 * width-capped message, stacked, centred, with fixed top and bottom margins. The constructor makes
 * the three views empty and fills them through the setters, so construction and later changes take
 * the same path. Each setter stores its property's value, updates its view and emits its change
 * signal.
 */
#include "views/TovEmptyState.h"

#include "views/TovFont.h"
#include "views/TovIcons.h"
#include "views/TovLabel.h"
#include "views/TovLayout.h"
#include "views/TovPalette.h"
#include "views/TovSymbolView.h"

#include <QVBoxLayout>

TovEmptyState::TovEmptyState(const QString& icon, const QString& title, const QString& message, QWidget* parent)
    : QWidget(parent)
    , m_tile(new TovSymbolView(icon, TovIcons::boxForFontSize(27), TovPalette::accent(), QFont::Light, this))
    , m_titleLabel(new TovLabel({}, TovFont::system(17, QFont::DemiBold), this))
    , m_messageLabel(new TovLabel({}, TovFont::system(12), TovPalette::muted(), this))
{
    m_tile->setObjectName(QStringLiteral("icon"));
    m_tile->setFixedSize(tileSize, tileSize);
    m_tile->setTile(TovPalette::withOpacity(TovPalette::accent(), 0.07), 18);

    m_titleLabel->setObjectName(QStringLiteral("title"));
    m_titleLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_titleLabel->setWordWrap(true);

    m_messageLabel->setObjectName(QStringLiteral("message"));
    m_messageLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_messageLabel->setWordWrap(true);
    // As wide as the space allows up to its maximum, and centred.
    m_messageLabel->setMaximumWidth(messageMaximumWidth);

    auto* layout = new QVBoxLayout(this);
    // 45 pixels above the tile and below the message, and none at the sides.
    layout->setContentsMargins(0, 45, 0, 45);
    layout->setSpacing(12);
    layout->addWidget(m_tile, 0, Qt::AlignHCenter);
    layout->addWidget(m_titleLabel);
    layout->addLayout(TovLayout::centredRow(m_messageLabel));
    // Expands sideways so the centred content stays centred across the full width it is given.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    // These emit their change signals too, but no one can be connected yet.
    setIcon(icon);
    setTitle(title);
    setMessage(message);
}

void TovEmptyState::setIcon(const QString& icon)
{
    m_icon = icon;
    m_tile->setSymbol(icon);
    emit iconChanged(m_icon);
}

void TovEmptyState::setTitle(const QString& title)
{
    m_title = title;
    m_titleLabel->setText(title);
    emit titleChanged(m_title);
}

void TovEmptyState::setMessage(const QString& message)
{
    m_message = message;
    m_messageLabel->setText(message);
    emit messageChanged(m_message);
}
