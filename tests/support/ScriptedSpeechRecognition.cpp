/*
 * Hands out recognisers and tasks that forward to a ScriptedSpeechTask record the service keeps
 * for the test. Recognisers reach the service through a shared pointer to its address, which the
 * destructor sets to null, so a recogniser that outlives the service reports itself unavailable
 * and records no tasks. Each new task is recorded and, when a responder is set, queued for it on
 * the next event-loop pass.
 */
#include "ScriptedSpeechRecognition.h"

#include <QPointer>
#include <QTimer>

class ScriptedSpeechRecognition::Task final : public SpeechRecognitionTask {
public:
    explicit Task(std::shared_ptr<ScriptedSpeechTask> task)
        : m_task(std::move(task))
    {
    }
    // Dropping the handed-out task cancels its record, so later pushes answer false while the test
    // can still inspect the record.
    ~Task() override { m_task->cancel(); }
    void cancel() override { m_task->cancel(); }
    bool isCancelled() const override { return m_task->isCancelled(); }

private:
    std::shared_ptr<ScriptedSpeechTask> m_task;
};

class ScriptedSpeechRecognition::Recognizer final : public SpeechRecognizer {
public:
    Recognizer(std::shared_ptr<ScriptedSpeechRecognition*> service, QString locale)
        : m_service(std::move(service))
        , m_locale(std::move(locale))
    {
    }
    QString localeIdentifier() const override { return m_locale; }
    // A null address means the service was destroyed; answer false instead of reaching through it.
    bool isAvailable() const override { return *m_service && (*m_service)->m_available; }
    bool supportsOnDeviceRecognition() const override { return *m_service && (*m_service)->m_onDevice; }
    std::unique_ptr<SpeechRecognitionTask> recognitionTask(
        std::shared_ptr<SpeechRecognitionRequest> request, ResultHandler handler) override
    {
        auto record = std::make_shared<ScriptedSpeechTask>(
            m_locale, std::move(request), std::move(handler), *m_service && (*m_service)->m_deliverOnWorkerThread);
        if (ScriptedSpeechRecognition* service = *m_service)
            service->record(record);
        return std::make_unique<Task>(record);
    }

private:
    std::shared_ptr<ScriptedSpeechRecognition*> m_service;
    QString m_locale;
};

ScriptedSpeechRecognition::ScriptedSpeechRecognition()
    : m_self(std::make_shared<ScriptedSpeechRecognition*>(this))
{
}

ScriptedSpeechRecognition::~ScriptedSpeechRecognition()
{
    *m_self = nullptr;
}

std::shared_ptr<SpeechRecognizer> ScriptedSpeechRecognition::recognizer(const QString& localeIdentifier)
{
    m_requestedLocales.append(localeIdentifier);
    if (m_unsupported.contains(localeIdentifier))
        return nullptr;
    return std::make_shared<Recognizer>(m_self, localeIdentifier);
}

bool ScriptedSpeechRecognition::isInstalled(const QString& localeIdentifier) const
{
    return m_available && !m_unsupported.contains(localeIdentifier);
}

void ScriptedSpeechRecognition::record(const std::shared_ptr<ScriptedSpeechTask>& task)
{
    m_tasks.append(task);
    if (m_responder) {
        std::weak_ptr<ScriptedSpeechTask> weak = task;
        // Queued on m_context instead of called now, so the caller gets its task back before the
        // responder pushes anything; the responder is looked up again when the timer fires, so one
        // cleared in between is not called.
        QTimer::singleShot(0, &m_context, [this, weak] {
            if (auto task = weak.lock(); task && m_responder)
                m_responder(*task);
        });
    }
}

QList<std::shared_ptr<ScriptedSpeechTask>> ScriptedSpeechRecognition::runningTasks() const
{
    QList<std::shared_ptr<ScriptedSpeechTask>> running;
    for (const auto& task : m_tasks) {
        if (!task->isCancelled() && !task->hasEnded())
            running.append(task);
    }
    return running;
}
