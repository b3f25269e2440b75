#pragma once

#include "ScriptedSpeechTask.h"
#include "platform/speech/SpeechRecognition.h"

#include <QObject>
#include <QStringList>
#include <functional>

// The speech recognition service for tests. Every locale has a recogniser
// unless listed as unsupported; availability and on-device support are
// settings read at each question. Every task started is recorded
// (tasks()); the test drives each one with its push functions, or a
// responder drives them: it is called for each new task on the next
// event-loop pass (ManualClock::settle() runs it).
class ScriptedSpeechRecognition final : public SpeechRecognition {
public:
    using Responder = std::function<void(ScriptedSpeechTask& task)>;

    ScriptedSpeechRecognition();
    ~ScriptedSpeechRecognition() override;

    std::shared_ptr<SpeechRecognizer> recognizer(const QString& localeIdentifier) override;
    // Every locale but the unsupported ones, while the service is available.
    bool isInstalled(const QString& localeIdentifier) const override;
    void prepare(const QString& localeIdentifier) override { m_preparedLocales.append(localeIdentifier); }

    void setUnsupportedLocales(QStringList locales) { m_unsupported = std::move(locales); }
    void setAvailable(bool available) { m_available = available; }
    void setSupportsOnDeviceRecognition(bool supported) { m_onDevice = supported; }
    // Handlers are called on a short-lived worker thread instead of the
    // pushing thread.
    void setDeliverOnWorkerThread(bool enabled) { m_deliverOnWorkerThread = enabled; }
    void setResponder(Responder responder) { m_responder = std::move(responder); }

    // The locales asked for, in order.
    const QStringList& requestedLocales() const { return m_requestedLocales; }
    // The locales prepare() was asked for, in order.
    const QStringList& preparedLocales() const { return m_preparedLocales; }
    const QList<std::shared_ptr<ScriptedSpeechTask>>& tasks() const { return m_tasks; }
    // The most recent task (null when none).
    std::shared_ptr<ScriptedSpeechTask> lastTask() const { return m_tasks.isEmpty() ? nullptr : m_tasks.last(); }
    // Tasks not cancelled and not ended.
    QList<std::shared_ptr<ScriptedSpeechTask>> runningTasks() const;

private:
    class Recognizer;
    class Task;
    void record(const std::shared_ptr<ScriptedSpeechTask>& task);

    QStringList m_unsupported;
    bool m_available = true;
    bool m_onDevice = true;
    bool m_deliverOnWorkerThread = false;
    Responder m_responder;
    QStringList m_requestedLocales;
    QStringList m_preparedLocales;
    QList<std::shared_ptr<ScriptedSpeechTask>> m_tasks;
    QObject m_context; // runs the responder on the main thread
    // Lets recognisers notice when the service has gone.
    std::shared_ptr<ScriptedSpeechRecognition*> m_self;
};
