#include "DesktopSession.h"

#include "OwnedProcess.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTest>

namespace {

// Deadlines for the desktop's own programs to come up: generous, since a
// loaded machine starts a process slowly and only a broken one reaches them.
constexpr int startTimeoutMs = 60000;

// Whether `process` has ended. Asked before the application object exists,
// so without an event loop that would notice it: waiting for no time does.
// (Unnoticed, a window manager that had ended was waited for until the
// deadline, and its second start never came.)
bool hasEnded(QProcess& process) {
    return process.state() != QProcess::Running || process.waitForFinished(0);
}

std::optional<QByteArray> savedVariable(const char* name) {
    return qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
}

void restoreVariable(const char* name, const std::optional<QByteArray>& value) {
    if (value)
        qputenv(name, *value);
    else
        qunsetenv(name);
}

} // namespace

DesktopSession::DesktopSession(int services, QSize screen)
    : m_savedBus(savedVariable("DBUS_SESSION_BUS_ADDRESS")), m_savedDisplay(savedVariable("DISPLAY")) {
    if (services & keepSessionBus)
        m_busAddress = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    else if (!startBus())
        return;
    if ((services & notificationServer) && !startNotificationServer())
        return;
    if (services & display)
        startDisplay(screen);
    else
        qunsetenv("DISPLAY");
}

DesktopSession::~DesktopSession() {
    for (auto it = m_processes.rbegin(); it != m_processes.rend(); ++it) {
        (*it)->stop(5000);
        delete *it;
    }
    restoreVariable("DBUS_SESSION_BUS_ADDRESS", m_savedBus);
    restoreVariable("DISPLAY", m_savedDisplay);
}

OwnedProcess* DesktopSession::start(const QString& program, const QStringList& arguments,
                                    const QString& errorLog, const QProcessEnvironment& environment) {
    auto* process = new OwnedProcess;
    process->setProcessChannelMode(QProcess::SeparateChannels);
    if (!environment.isEmpty())
        process->setProcessEnvironment(environment);
    process->setStandardErrorFile(errorLog.isEmpty() ? QProcess::nullDevice() : errorLog);
    process->start(program, arguments);
    m_processes << process;
    if (!process->waitForStarted(startTimeoutMs)) {
        m_failure = QStringLiteral("%1 did not start: %2").arg(program, process->errorString());
        return nullptr;
    }
    return process;
}

QByteArray DesktopSession::firstLine(QProcess* process) {
    // Blocking reads, so a session can be set up before the application object exists.
    const QDeadlineTimer deadline(startTimeoutMs);
    while (!process->canReadLine() && process->state() == QProcess::Running && !deadline.hasExpired())
        process->waitForReadyRead(int(deadline.remainingTime()));
    return process->readLine().trimmed();
}

bool DesktopSession::startBus() {
    // A session bus that starts no services on demand: a name nobody owns here
    // (the keyring's, say) fails at once instead of after the bus's 25 s wait
    // for a daemon that finds the test services' keyring and leaves.
    const QString config = m_dir.filePath(QStringLiteral("session-bus.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                   " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig><type>session</type><keep_umask/><listen>unix:tmpdir=/tmp</listen>"
                   "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" "
                   "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
                   "</busconfig>\n") < 0) {
        m_failure = QStringLiteral("the private bus's configuration could not be written");
        return false;
    }
    file.close();
    auto* bus = start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                       QStringLiteral("--print-address=1")});
    if (!bus)
        return false;
    m_busAddress = QString::fromUtf8(firstLine(bus));
    if (m_busAddress.isEmpty()) {
        m_failure = QStringLiteral("the private bus gave no address");
        return false;
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_busAddress.toUtf8());
    return true;
}

bool DesktopSession::startNotificationServer() {
    if (!start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                QStringLiteral("notification_daemon")}))
        return false;
    auto connection = QDBusConnection::connectToBus(m_busAddress, QStringLiteral("desktop-session-check"));
    const bool up = QTest::qWaitFor(
        [&connection] {
            return connection.interface()
                ->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications"))
                .value();
        },
        startTimeoutMs);
    QDBusConnection::disconnectFromBus(QStringLiteral("desktop-session-check"));
    if (!up)
        m_failure = QStringLiteral("the notification server did not appear on the bus");
    return up;
}

bool DesktopSession::startDisplay(QSize screen) {
    // Without -noreset the server starts over each time its last client
    // leaves, as the check below that it takes clients does; on a loaded
    // machine the window manager started right after it then failed to open
    // the display.
    const QString serverLog = m_dir.filePath(QStringLiteral("xvfb.log"));
    auto* server =
        start(QStringLiteral("Xvfb"),
              {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
               QStringLiteral("tcp"), QStringLiteral("-noreset"), QStringLiteral("-screen"),
               QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height())},
              serverLog);
    if (!server)
        return false;
    const auto number = firstLine(server);
    if (number.isEmpty()) {
        m_failure = QStringLiteral("Xvfb gave no display number");
        return false;
    }
    qputenv("DISPLAY", ":" + number);
    // The display takes clients before a window manager is started on it.
    if (!QTest::qWaitFor([this] { return run(QStringLiteral("xprop"), {QStringLiteral("-root")}); },
                         startTimeoutMs)) {
        m_failure = QStringLiteral("the display :%1 took no client").arg(QString::fromLatin1(number));
        return false;
    }
    // A window manager that ends before it manages the display is started
    // once more; what it said is kept for the failure. Openbox keeps its log
    // (where it says why it ended) and its sessions in its cache folder: one
    // of its own, not the home's, which the window managers of tests run side
    // by side would share.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const QString log = m_dir.filePath(QStringLiteral("openbox-%1.log").arg(attempt));
        const QString cache = m_dir.filePath(QStringLiteral("openbox-cache-%1").arg(attempt));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
        auto* manager = start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")}, log, environment);
        if (!manager)
            return false;
        const bool managed = QTest::qWaitFor(
            [this, manager] {
                QByteArray output;
                return hasEnded(*manager) ||
                       (run(QStringLiteral("xprop"),
                            {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")}, &output) &&
                        output.contains("window id"));
            },
            startTimeoutMs);
        if (managed && manager->state() == QProcess::Running)
            return true;
        QByteArray said;
        for (const QString& path : {serverLog, log, cache + QStringLiteral("/openbox/openbox.log")}) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                said += file.readAll().trimmed() + ' ';
        }
        m_failure = QStringLiteral("the window manager did not start (%1): %2")
                        .arg(manager->state() == QProcess::Running
                                 ? QStringLiteral("still running")
                                 : QStringLiteral("exit code %1").arg(manager->exitCode()),
                             QString::fromLocal8Bit(said.trimmed().right(400)));
        if (manager->state() == QProcess::Running)
            return false;
    }
    return false;
}

bool DesktopSession::run(const QString& program, const QStringList& arguments, QByteArray* output) {
    QProcess process;
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForFinished(startTimeoutMs) || process.exitCode() != 0)
        return false;
    if (output)
        *output = process.readAllStandardOutput();
    return true;
}

QString DesktopSession::openWindow(const QString& instance) {
    if (!start(QStringLiteral("xmessage"), {QStringLiteral("-name"), instance, instance}))
        return {};
    QByteArray output;
    if (!run(QStringLiteral("xdotool"),
             {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--classname"),
              QStringLiteral("^%1$").arg(instance)},
             &output))
        return {};
    return QString::fromUtf8(output.split('\n').first().trimmed());
}

bool DesktopSession::activate(const QString& windowId) {
    return run(QStringLiteral("xdotool"),
               {QStringLiteral("windowactivate"), QStringLiteral("--sync"), windowId});
}

bool DesktopSession::runAs(const QString& program, const QString& name, const QStringList& arguments) {
    const auto copy = m_dir.filePath(name);
    if (!QFile::copy(program, copy))
        return false;
    return start(copy, arguments) != nullptr;
}
