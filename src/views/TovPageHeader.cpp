/*
 * Builds the header's three stacked, wrapping labels and keeps each given text in a member beside
 * its label, so the properties return the text as given while the eyebrow label shows it
 * upper-cased. Each setter updates its label and emits its change signal on every call, even when
 * the text has not changed.
 */
#include "views/TovPageHeader.h"

#include "views/TovFont.h"
#include "views/TovLabel.h"
#include "views/TovPalette.h"

#include <QVBoxLayout>

namespace {

// Shared setup of the three lines; top-left alignment keeps wrapped lines anchored where the first
// one starts.
TovLabel* headerLine(const QFont& font, const QString& objectName, QWidget* parent)
{
    auto* label = new TovLabel({}, font, parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

} // namespace

TovPageHeader::TovPageHeader(const QString& eyebrow, const QString& title, const QString& subtitle, QWidget* parent)
    : QWidget(parent)
    , m_eyebrowLabel(headerLine(TovFont::tracked(10, QFont::DemiBold, 2), QStringLiteral("eyebrow"), this))
    , m_titleLabel(headerLine(
          TovFont::tracked(32, QFont::DemiBold, -0.8, TovFont::Design::Rounded), QStringLiteral("title"), this))
    , m_subtitleLabel(headerLine(TovFont::system(13), QStringLiteral("subtitle"), this))
{
    m_eyebrowLabel->setTextColor(TovPalette::accent());
    m_subtitleLabel->setTextColor(TovPalette::muted());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(9);
    layout->addWidget(m_eyebrowLabel);
    layout->addWidget(m_titleLabel);
    layout->addWidget(m_subtitleLabel);
    // Expanding horizontally so the labels wrap at the column's width rather than at their own
    // text width.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    // Going through the setters keeps the members and labels in step from the start; the signals
    // sent here reach no one yet.
    setEyebrow(eyebrow);
    setTitle(title);
    setSubtitle(subtitle);
}

void TovPageHeader::setEyebrow(const QString& eyebrow)
{
    m_eyebrow = eyebrow;
    // QString's upper-casing is locale-independent and maps fully ("ß" -> "SS").
    m_eyebrowLabel->setText(eyebrow.toUpper());
    emit eyebrowChanged(m_eyebrow);
}

void TovPageHeader::setTitle(const QString& title)
{
    m_title = title;
    m_titleLabel->setText(title);
    emit titleChanged(m_title);
}

void TovPageHeader::setSubtitle(const QString& subtitle)
{
    m_subtitle = subtitle;
    m_subtitleLabel->setText(subtitle);
    emit subtitleChanged(m_subtitle);
}
