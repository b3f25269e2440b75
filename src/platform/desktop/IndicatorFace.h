#pragma once

#include <QList>
#include <QString>

// Everything the recording indicator shows, ready to draw.
struct IndicatorFace {
    enum class Badge { microphone, spinner };

    Badge badge = Badge::spinner;
    QString title;
    // "mm:ss".
    QString timerText;
    // Level bars (true) or the detail text (false) in the lower row.
    bool showsLevelBars = false;
    // The level history, oldest first, each within 0...1.
    QList<double> samples;
    // For assistive technology: what the bars are and the newest level ("45 percent").
    QString levelBarsAccessibleName;
    QString levelBarsAccessibleValue;
    QString detail;

    bool operator==(const IndicatorFace&) const = default;
};
