#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP (a logout, a Ctrl+C in a terminal, a closed
// terminal) into a signal on the main thread, so the application can quit the
// normal way: the store's shutdown keeps a running dictation's audio and saves
// the library. The handler only writes a byte to a pipe; everything else runs
// on the main loop. One instance at a time.
class TerminationSignals final : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    // False when the pipe or the handlers could not be set up.
    bool isInstalled() const { return m_installed; }

signals:
    // Emitted on the main thread, once per signal received.
    void terminationRequested(int signalNumber);

private:
    void readPending();

    int m_fds[2] = { -1, -1 };
    QSocketNotifier* m_notifier = nullptr;
    bool m_installed = false;
};
