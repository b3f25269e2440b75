/*
 * Tracks whether the windows show nothing, the live preview or a fixed final text, all through one
 * optional string.
 */
#include "TranscriptDisplay.h"

void TranscriptDisplay::reset()
{
    // An engaged empty string, not an absent one, so text() answers empty instead of the live
    // preview.
    m_finalText = QString();
}

void TranscriptDisplay::showLivePreview()
{
    m_finalText.reset();
}

void TranscriptDisplay::finish(const QString& with)
{
    m_finalText = with;
}

QString TranscriptDisplay::text(const QString& livePreview) const
{
    return m_finalText.value_or(livePreview);
}

bool TranscriptDisplay::hasFinalText() const
{
    return m_finalText.has_value() && !m_finalText->isEmpty();
}
