#pragma once

#include <QObject>
#include <qcoro/qcorotask.h>

// Holds asynchronous answers until the test releases them: every wait()
// started before release() resumes (on the next event-loop pass, as QCoro
// resumes) with the released value. With an automatic answer set, each wait
// is answered on the next event-loop pass without a release.
class HeldAnswer final : public QObject {
    Q_OBJECT
public:
    QCoro::Task<int> wait();
    // Answers every waiting request with `value`.
    void release(int value);
    void setAutomaticAnswer(std::optional<int> value) { m_automatic = value; }

    int waiting() const { return m_waiting; }
    int requests() const { return m_requests; }

signals:
    void released(int value);

private:
    int m_waiting = 0;
    int m_requests = 0;
    std::optional<int> m_automatic;
};
