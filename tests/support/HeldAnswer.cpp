/*
 * Suspends each wait() until the released signal, so one release() resumes every waiter with the
 * same value; an automatic answer queues the release on the next event-loop pass.
 */
#include "HeldAnswer.h"

#include <QTimer>
#include <qcoro/qcorosignal.h>

QCoro::Task<int> HeldAnswer::wait()
{
    ++m_requests;
    ++m_waiting;
    if (m_automatic) {
        const int value = *m_automatic;
        QTimer::singleShot(0, this, [this, value] {
            if (m_automaticRelease)
                m_automaticRelease(value);
            else
                release(value);
        });
    }
    const int value = co_await qCoro(this, &HeldAnswer::released);
    co_return value;
}

void HeldAnswer::release(int value)
{
    // The count drops to zero before the waiting coroutines resume.
    m_waiting = 0;
    emit released(value);
}
