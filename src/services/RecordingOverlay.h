#pragma once

#include "core/CancellationToken.h"
#include "platform/Platform.h"
#include "platform/desktop/IndicatorFace.h"

#include <QList>
#include <QString>
#include <memory>
#include <qcoro/qcorotask.h>

class IndicatorPanel;

// The small floating indicator of a dictation, near the bottom of the screen
// under the pointer: a badge, a title, a timer and either the rolling level
// bars or a one-line progress text. It never takes the keyboard focus. The
// window is made on the first show() and reused for the rest of the run.
class RecordingOverlay {
public:
    enum class Mode { preparing, recording, transcribing, preview };

    static constexpr int sampleCount = 34;
    // Above the lower edge of the screen's usable area.
    static constexpr int bottomMargin = 42;
    static constexpr int previewFrames = 65;
    static constexpr std::chrono::milliseconds previewFrameInterval { 80 };

    explicit RecordingOverlay(const Platform& platform);
    ~RecordingOverlay();
    RecordingOverlay(const RecordingOverlay&) = delete;
    RecordingOverlay& operator=(const RecordingOverlay&) = delete;

    // Sets the mode. When the window is hidden, also places it on the screen
    // under the pointer, flattens the bars and shows it without activating.
    void show(Mode mode);
    // Stores the duration and detail and rolls the level history by one value
    // (the level, clamped to 0...1, while recording or previewing; else 0).
    void update(double level, double duration, const QString& detail);
    // Hides the window if there is one; the state is kept.
    void hide();

    // The indicator preview for the settings: shows the preview mode and runs
    // 65 frames of made-up levels, 80 ms apart, on the platform's clock, then
    // hides. A cancelled preview stops at its next frame without hiding.
    QCoro::Task<void> playPreview(CancellationToken token);

    Mode mode() const { return m_mode; }
    const QList<double>& samples() const { return m_samples; }
    double duration() const { return m_duration; }
    const QString& detail() const { return m_detail; }
    // What the window shows for the current state.
    IndicatorFace face() const;

    // "mm:ss" of the whole seconds of a duration; non-finite or negative shows 00:00.
    static QString timerText(double duration);
    // The newest level as a whole percentage ("45 percent").
    static QString levelAccessibilityValue(double level);
    static QString title(Mode mode);

private:
    void redraw();

    Platform m_platform;
    Mode m_mode = Mode::preparing;
    QList<double> m_samples;
    double m_duration = 0;
    QString m_detail;
    std::unique_ptr<IndicatorPanel> m_panel;
};
