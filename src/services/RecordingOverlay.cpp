/*
 * Keeps what the floating recording indicator shows and renders it to a panel made on the first
 * show(). The state is the mode, the duration, a detail text and a window of sampleCount level
 * samples. show() places the panel at the bottom centre of the pointer's screen. Each update()
 * shifts one sample into the window and redraws. face() turns the state into what the panel draws.
 * playPreview() drives the same path with made-up levels while the microphone is off.
 */
#include "services/RecordingOverlay.h"

#include "platform/Clock.h"
#include "platform/desktop/FloatingPanels.h"

#include <algorithm>
#include <cmath>

RecordingOverlay::RecordingOverlay(const Platform& platform)
    : m_platform(platform)
    , m_samples(sampleCount, 0.0)
    , m_detail(QStringLiteral("Preparing microphone…"))
{
}

RecordingOverlay::~RecordingOverlay() = default;

void RecordingOverlay::show(Mode mode)
{
    m_mode = mode;
    // The panel is kept after hide(), so later shows reuse it.
    if (!m_panel)
        m_panel = m_platform.floatingPanels->createIndicatorPanel();
    // An already visible panel is only redrawn for the new mode; it is not moved and its samples
    // are kept.
    if (m_panel->isVisible()) {
        redraw();
        return;
    }

    const FloatingPanels& panels = *m_platform.floatingPanels;
    const QPoint pointer = panels.pointerPosition();
    std::optional<FloatingPanels::Screen> screen;
    for (const FloatingPanels::Screen& candidate : panels.screens()) {
        if (candidate.geometry.contains(pointer)) {
            screen = candidate;
            break;
        }
    }
    // When the pointer lies on no screen, the primary screen is used; if there is none, the panel
    // stays where it was.
    if (!screen)
        screen = panels.primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry;
        const QSize size = m_panel->size();
        // Centred horizontally, e.g. an area 1920 wide at x 0 with a 200-wide panel gives x 860;
        // the bottom edge sits bottomMargin above the area's bottom.
        m_panel->moveTo(QPoint(
            area.x() + area.width() / 2 - size.width() / 2, area.y() + area.height() - bottomMargin - size.height()));
    }
    // Each fresh show starts with a flat waveform.
    m_samples.fill(0.0);
    redraw();
    m_panel->showWithoutActivating();
}

void RecordingOverlay::update(double level, double duration, const QString& detail)
{
    m_duration = duration;
    m_detail = detail;
    double value = 0;
    // While preparing or transcribing, the level counts as 0; NaN also gives 0, and anything else
    // is clamped to 0..1.
    if ((m_mode == Mode::recording || m_mode == Mode::preview) && !std::isnan(level))
        value = std::clamp(level, 0.0, 1.0);
    // Dropping one sample for each one added keeps the window at its starting length.
    m_samples.removeFirst();
    m_samples.append(value);
    redraw();
}

void RecordingOverlay::hide()
{
    if (m_panel)
        m_panel->hide();
}

QCoro::Task<void> RecordingOverlay::playPreview(CancellationToken token)
{
    show(Mode::preview);
    for (int i = 0; i < previewFrames; ++i) {
        if (token.isCancelled())
            co_return;
        // Levels range from 0.25 to 0.9, and the shown time grows by 0.08 s per frame.
        update(0.25 + 0.65 * std::abs(std::sin(0.7 * i)), 0.08 * i, QStringLiteral("Preview only · microphone off"));
        co_await m_platform.clock->sleep(previewFrameInterval, token);
    }
    // A cancelled preview leaves the panel showing for whoever cancelled it.
    if (!token.isCancelled())
        hide();
}

QString RecordingOverlay::title(Mode mode)
{
    switch (mode) {
    case Mode::preparing:
        return QStringLiteral("Getting ready");
    case Mode::recording:
        return QStringLiteral("Recording");
    case Mode::transcribing:
        return QStringLiteral("Transcribing");
    case Mode::preview:
        return QStringLiteral("Preview · microphone off");
    }
    return {};
}

QString RecordingOverlay::timerText(double duration)
{
    // Far beyond any recording, and well inside a 64-bit integer.
    constexpr double longest = 1e12;
    // 125.7 gives "02:05"; negative, NaN or infinite gives "00:00"; minutes do not roll over into
    // hours, so 3600 gives "60:00".
    const double seconds = std::isfinite(duration) ? std::clamp(duration, 0.0, longest) : 0.0;
    const qint64 whole = qint64(seconds);
    return QStringLiteral("%1:%2").arg(whole / 60, 2, 10, QLatin1Char('0')).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

QString RecordingOverlay::levelAccessibilityValue(double level)
{
    const double value = std::isnan(level) ? 0.0 : std::clamp(level, 0.0, 1.0);
    // Truncated, so 0.456 gives "45 percent".
    return QStringLiteral("%1 percent").arg(int(value * 100));
}

IndicatorFace RecordingOverlay::face() const
{
    IndicatorFace face;
    const bool bars = m_mode == Mode::recording || m_mode == Mode::preview;
    face.badge = bars ? IndicatorFace::Badge::microphone : IndicatorFace::Badge::spinner;
    face.title = title(m_mode);
    face.timerText = timerText(m_duration);
    face.showsLevelBars = bars;
    face.samples = m_samples;
    face.detail = m_detail;
    if (bars) {
        face.levelBarsAccessibleName = m_mode == Mode::recording ? QStringLiteral("Live microphone waveform")
                                                                 : QStringLiteral("Demo waveform; microphone is off");
        // The accessible value is the newest sample.
        face.levelBarsAccessibleValue = levelAccessibilityValue(m_samples.isEmpty() ? 0.0 : m_samples.last());
    }
    return face;
}

void RecordingOverlay::redraw()
{
    // Without a panel, the state is kept and drawn at the next show().
    if (m_panel)
        m_panel->render(face());
}
