/*
 * Runs the built program as a child process in a temporary home and watches it from outside:
 * windows through xdotool, state through the process object. The constructor prepares the home and
 * start() launches into it, ending an earlier run first. The home belongs to this object and not
 * to the process, which is why it survives a restart.
 */
#include "BuiltProgram.h"

#include "DesktopCommands.h"

#include "support/OwnedProcess.h"
#include "support/TemporaryHome.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>

#include <csignal>

namespace {

constexpr int exitWaitMs = 60000;

} // namespace

BuiltProgram::BuiltProgram(const QJsonObject& settings) {
    // The folder is made even for empty settings, but then no file is written into it.
    QDir(m_home.path()).mkpath(QStringLiteral(".config/BrindleQuorum"));
    if (settings.isEmpty())
        return;
    QFile file(m_home.filePath(QStringLiteral(".config/BrindleQuorum/defaults.json")));
    if (file.open(QIODevice::WriteOnly))
        file.write(QJsonDocument(settings).toJson());
}

BuiltProgram::~BuiltProgram() {
    stop();
}

QJsonObject BuiltProgram::onboarded() {
    return {{QStringLiteral("onboardingComplete"), true},
            {QStringLiteral("transcriptionMethod"), QStringLiteral("Parakeet (Local)")},
            {QStringLiteral("chunkDurationSeconds"), 5}};
}

void BuiltProgram::start() {
    // Both runs would use the same home, so the earlier one has to end before its process object
    // is replaced.
    stop();
    m_process = std::make_unique<OwnedProcess>();
    m_process->setProcessEnvironment(environment());
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->start(QStringLiteral(BQ_APP_BINARY), {});
}

QProcessEnvironment BuiltProgram::environment() const {
    auto environment = TemporaryHome::environmentFor(m_home.path());
    // xdotool finds X windows only, so the program must not choose another platform.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("BQ_MODEL_HUB_URL"), QStringLiteral("http://127.0.0.1:9"));
    return environment;
}

QStringList BuiltProgram::visibleWindows() const {
    if (!m_process)
        return {};
    // The name pattern is anchored at both ends, so the program's windows with a longer or
    // different title are left out.
    const QString found =
        DesktopCommands::runToEnd(QStringLiteral("xdotool"),
                                  {"search", "--onlyvisible", "--pid",
                                   QString::number(m_process->processId()), "--name", "^BrindleQuorum$"})
            .output;
    // The tool's warnings share its output; window ids are the lines of digits.
    static const QRegularExpression windowId(QStringLiteral("^\\d+$"));
    return found.split(QLatin1Char('\n'), Qt::SkipEmptyParts).filter(windowId);
}

QString BuiltProgram::window() const {
    const QStringList windows = visibleWindows();
    return windows.isEmpty() ? QString() : windows.first();
}

void BuiltProgram::signal(int number) const {
    // The process id is 0 when nothing runs, and kill() with 0 would signal the test's own process
    // group.
    if (m_process && m_process->processId() > 0)
        ::kill(static_cast<pid_t>(m_process->processId()), number);
}

bool BuiltProgram::waitForExit() {
    return m_process && m_process->waitForFinished(exitWaitMs);
}

bool BuiltProgram::isRunning() const {
    return m_process && m_process->state() == QProcess::Running;
}

QString BuiltProgram::databasePath() const {
    return m_home.filePath(QStringLiteral("Documents/BrindleQuorum/notes.sqlite"));
}

// Takes up to 15 s: 10 s for the program to end by itself, then 5 s after the kill. The process
// object is kept, so its exit status can still be read afterwards.
void BuiltProgram::stop() {
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return;
    m_process->terminate();
    if (!m_process->waitForFinished(10000))
        m_process->kill();
    m_process->waitForFinished(5000);
}
