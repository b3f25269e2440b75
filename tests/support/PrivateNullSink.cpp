/*
 * Loads a 16 kHz mono null sink through pactl, under a name unique to this process and instance.
 * It points PULSE_SOURCE at the sink's monitor until the destructor restores the old value and
 * unloads the module. A failed load leaves m_module empty, which makes the object invalid and its
 * destructor do nothing.
 */
#include "PrivateNullSink.h"

#include <QCoreApplication>
#include <QProcess>
#include <atomic>
#include <optional>

namespace {

// Runs pactl to its end; its standard output, or nothing when it failed.
std::optional<QString> pactl(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    // A timeout after 10 s, a crash or a nonzero exit all give nullopt.
    if (!process.waitForFinished(10'000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace

PrivateNullSink::PrivateNullSink()
{
    static std::atomic<int> made { 0 };
    m_name = QStringLiteral("tovaly_test_%1_%2").arg(QCoreApplication::applicationPid()).arg(made++);
    const auto module = pactl({ QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
        QStringLiteral("sink_name=") + m_name, QStringLiteral("rate=16000"), QStringLiteral("channels=1") });
    if (!module || module->isEmpty())
        return;
    m_module = *module;
    // Whether the variable was set is kept apart from its value, so a set but empty variable is
    // restored rather than removed.
    m_hadSource = qEnvironmentVariableIsSet("PULSE_SOURCE");
    m_previousSource = qgetenv("PULSE_SOURCE");
    qputenv("PULSE_SOURCE", (m_name + QStringLiteral(".monitor")).toUtf8());
}

PrivateNullSink::~PrivateNullSink()
{
    if (!isValid())
        return;
    if (m_hadSource)
        qputenv("PULSE_SOURCE", m_previousSource);
    else
        qunsetenv("PULSE_SOURCE");
    pactl({ QStringLiteral("unload-module"), m_module });
}
