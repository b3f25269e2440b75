#pragma once

#include <QString>
#include <optional>

// Which transcript the windows show for the current dictation: nothing at
// first and after reset(), the caller's live text after showLivePreview(),
// the given text after finish().
class TranscriptDisplay {
public:
    TranscriptDisplay() = default;

    void reset();
    void showLivePreview();
    // Shows `with` from now on, even when it is empty (then nothing is shown).
    void finish(const QString& with);

    // The final text when one is set (the empty text included), else livePreview.
    QString text(const QString& livePreview) const;
    // True when a non-empty final text is shown.
    bool hasFinalText() const;

    friend bool operator==(const TranscriptDisplay&, const TranscriptDisplay&) = default;

private:
    // Empty: show nothing; absent: show the live text; otherwise show it.
    std::optional<QString> m_finalText = QString();
};
