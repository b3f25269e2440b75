#include "shell/SingleInstance.h"

#include "core/FileSystemError.h"
#include "core/OwnerOnlyFile.h"
#include "platform/Logging.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QEventLoop>
#include <QTimer>

namespace {

constexpr int handOverTimeoutMs = 1000;

} // namespace

SingleInstance::SingleInstance(QString libraryFolder, QDBusConnection bus, QString serviceName, QObject* parent)
    : QObject(parent)
    , m_folder(std::move(libraryFolder))
    , m_lockPath(m_folder + QStringLiteral("/tovaly.lock"))
    , m_bus(std::move(bus))
    , m_serviceName(std::move(serviceName))
{
}

SingleInstance::~SingleInstance()
{
    release();
}

SingleInstance::Claim SingleInstance::claim()
{
    release();
    if (m_bus.isConnected()) {
        // Registered before the name, so that a launch that finds the name finds the object too.
        m_exported
            = m_bus.registerObject(QString::fromLatin1(objectPath), this, QDBusConnection::ExportScriptableSlots);
        // The bus gives a name to one connection only: of two launches at the
        // same instant, one gets it.
        const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = m_bus.interface()->registerService(
            m_serviceName, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
        if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
            m_ownsName = true;
        } else if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceNotRegistered) {
            qCInfo(tovalyApp) << "Tovaly is already running: asking it to show its window";
            release();
            return handOver() ? Claim::handedOver : Claim::notAnswered;
        } else {
            qCWarning(tovalyApp) << "Could not register" << m_serviceName
                                 << "on the session bus:" << reply.error().message();
        }
    }

    try {
        OwnerOnlyFile::createFolders(m_folder);
    } catch (const FileSystemError& error) {
        // Where the folder cannot be made, the lock below fails too and the
        // store reports what it meets; a folder that exists all the same
        // (a link to one, say) is still locked.
        qCWarning(tovalyApp) << "The library folder could not be made:" << error.description();
    }
    m_lock = std::make_unique<QLockFile>(m_lockPath);
    // A running copy's lock never goes stale by age, only when its process is gone.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0))
        return Claim::primary;
    const QLockFile::LockError error = m_lock->error();
    m_lock.reset();
    if (error == QLockFile::LockFailedError) {
        qint64 pid = 0;
        QString host, application;
        QLockFile(m_lockPath).getLockInfo(&pid, &host, &application);
        qCWarning(tovalyApp) << "The library in" << m_folder << "is in use by process" << pid << "on" << host;
        release();
        return Claim::libraryInUse;
    }
    qCWarning(tovalyApp) << "Could not lock" << m_lockPath << "(error" << int(error) << ")";
    return Claim::primary;
}

bool SingleInstance::handOver()
{
    QDBusMessage call = QDBusMessage::createMethodCall(m_serviceName, QString::fromLatin1(objectPath),
        QStringLiteral("org.tovaly.Tovaly"), QStringLiteral("Activate"));
    call.setAutoStartService(false);
    QDBusPendingCallWatcher watcher(m_bus.asyncCall(call, handOverTimeoutMs));
    // The running copy may be on this thread (tests): serve events while waiting.
    QEventLoop loop;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(handOverTimeoutMs + 100, &loop, &QEventLoop::quit);
    if (!watcher.isFinished())
        loop.exec();
    const bool answered = watcher.isFinished() && !watcher.isError();
    if (!answered)
        qCWarning(tovalyApp) << "The running Tovaly did not answer:" << watcher.error().message();
    return answered;
}

void SingleInstance::Activate()
{
    qCInfo(tovalyApp) << "Another launch asked for the window";
    emit activationRequested();
}

void SingleInstance::release()
{
    if (m_ownsName)
        m_bus.interface()->unregisterService(m_serviceName);
    m_ownsName = false;
    if (m_exported)
        m_bus.unregisterObject(QString::fromLatin1(objectPath));
    m_exported = false;
    m_lock.reset();
}
