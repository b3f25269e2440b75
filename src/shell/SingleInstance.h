#pragma once

#include <QDBusConnection>
#include <QLockFile>
#include <QObject>
#include <memory>

// Keeps Tovaly to one running copy. The first copy owns a name on the D-Bus
// session bus and a lock file in the library's folder; a later launch finds
// the name taken and asks that copy to show its window. The lock holds even
// for copies that cannot see each other on a bus (none, or another one): only
// the copy that holds it reads and writes the library.
class SingleInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.tovaly.Tovaly")
public:
    static constexpr const char* defaultServiceName = "org.tovaly.Tovaly";
    static constexpr const char* objectPath = "/org/tovaly/Tovaly";

    enum class Claim {
        // This copy runs: it owns the name (where there is a bus) and the lock.
        primary,
        // Another copy runs on this bus; it was asked to show its window.
        handedOver,
        // Another copy holds the name on this bus but did not answer when
        // asked to show its window.
        notAnswered,
        // Another copy that this one cannot reach holds the library's lock.
        libraryInUse,
    };

    // The lock file goes into libraryFolder, which is made (owner-only) when missing.
    explicit SingleInstance(QString libraryFolder, QDBusConnection bus = QDBusConnection::sessionBus(),
        QString serviceName = QString::fromLatin1(defaultServiceName), QObject* parent = nullptr);
    ~SingleInstance() override;

    // Claims the name and the lock; see Claim. Waits at most about a second
    // for a running copy to answer the hand-over.
    Claim claim();

    QString lockFilePath() const { return m_lockPath; }

public slots:
    // Called over the bus by a later launch.
    Q_SCRIPTABLE void Activate();

signals:
    void activationRequested();

private:
    bool handOver();
    void release();

    QString m_folder;
    QString m_lockPath;
    QDBusConnection m_bus;
    QString m_serviceName;
    std::unique_ptr<QLockFile> m_lock;
    bool m_ownsName = false;
    bool m_exported = false;
};
