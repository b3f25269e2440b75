#pragma once

#include <QObject>
#include <functional>
#include <optional>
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
    // With a value, each wait is answered by itself: `release` is called with
    // the value on the next event-loop pass (the owner's release, which may do
    // more than this one's).
    void setAutomaticAnswer(std::optional<int> value, std::function<void(int)> release = {})
    {
        m_automatic = value;
        m_automaticRelease = std::move(release);
    }

    int waiting() const { return m_waiting; }
    int requests() const { return m_requests; }

signals:
    void released(int value);

private:
    int m_waiting = 0;
    int m_requests = 0;
    std::optional<int> m_automatic;
    std::function<void(int)> m_automaticRelease;
};
