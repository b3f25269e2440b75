#pragma once

#include <QByteArray>
#include <QString>

// A PulseAudio null sink of one test's own, made with pactl. While it lives,
// its monitor is this process's default source (PULSE_SOURCE), so a capture
// that opens the default source hears only what the test plays into `name()`:
// tests that run at the same time on the one sound server do not hear each
// other. Invalid when there is no server or pactl fails.
class PrivateNullSink {
public:
    PrivateNullSink();
    ~PrivateNullSink();
    PrivateNullSink(const PrivateNullSink&) = delete;
    PrivateNullSink& operator=(const PrivateNullSink&) = delete;

    bool isValid() const { return !m_module.isEmpty(); }
    // The sink to play into (`paplay --device=<name>`).
    QString name() const { return m_name; }

private:
    QString m_name;
    QString m_module;
    bool m_hadSource = false;
    QByteArray m_previousSource;
};
