#include "ScriptedSavePanel.h"

#include <QTimer>
#include <qcoro/qcorotimer.h>

QCoro::Task<std::optional<QString>> ScriptedSavePanel::chooseTextFile(const QString& fileName)
{
    m_proposed << fileName;
    const std::optional<QString> answer = m_answer;
    // The dialog answers only once the caller has suspended, as a real one does.
    QTimer next;
    next.setSingleShot(true);
    next.start(0);
    co_await next;
    co_return answer;
}
