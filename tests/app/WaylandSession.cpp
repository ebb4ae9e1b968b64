/*
 * Starts a headless sway in a temporary folder and questions it through swaymsg, one short process
 * per question. The constructor writes the configuration, starts sway, waits until it answers and
 * only then points WAYLAND_DISPLAY at it. A step that fails records its reason and returns early,
 * so check failure() before using the rest. The queries go through ask(), which turns the answer
 * into JSON for them to pick from.
 */
#include "WaylandSession.h"

#include "support/OwnedProcess.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTest>

#include <optional>

#include <pwd.h>
#include <unistd.h>

namespace {

// Limits each wait separately: the start of sway, its first answer and every helper command.
constexpr int startTimeoutMs = 20000;

// What a command run to its end printed; nothing when it failed.
std::optional<QByteArray> output(const QString& program, const QStringList& arguments) {
    OwnedProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(startTimeoutMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}

// Goes through the tree depth first and keeps the first node with this pid; the check for an empty
// result stops later matches from replacing it. The pid must be a real one, because a node without
// a pid reads as 0. The "floating" entry is worked out from the node's type and added to the copy.
void collectWindows(const QJsonObject& node, qint64 pid, QJsonObject& found) {
    if (node.value(QStringLiteral("pid")).toInteger() == pid && found.isEmpty()) {
        found = node;
        found.insert(QStringLiteral("floating"), node.value(QStringLiteral("type")) == QLatin1String("floating_con"));
    }
    // sway lists tiled and floating children separately, so both lists are searched. A missing
    // list reads as an empty array.
    for (const char* children : {"nodes", "floating_nodes"})
        for (const QJsonValue child : node.value(QLatin1String(children)).toArray())
            collectWindows(child.toObject(), pid, found);
}

} // namespace

WaylandSession::WaylandSession(QSize screen, double scale)
    : m_savedWaylandDisplay(qgetenv("WAYLAND_DISPLAY")) {
    const QString folder = m_runtime.path();
    QFile config(folder + QStringLiteral("/config"));
    if (!config.open(QIODevice::WriteOnly)) {
        m_failure = QStringLiteral("no sway configuration");
        return;
    }
    // A screen of 1280 by 800 at scale 1.5 gives "output HEADLESS-1 resolution 1280x800 scale
    // 1.5". HEADLESS-1 is the name of the headless backend's first output.
    config.write(QStringLiteral("xwayland disable\noutput HEADLESS-1 resolution %1x%2 scale %3\n")
                     .arg(screen.width())
                     .arg(screen.height())
                     .arg(scale)
                     .toUtf8());
    config.close();
    // When the test runs as root, the chown below changes the folder but not this file, so nobody
    // can read it only through this permission.
    config.setPermissions(config.permissions() | QFile::ReadOther);

    QStringList command{QStringLiteral("sway"), QStringLiteral("-c"), config.fileName()};
    if (geteuid() == 0) {
        const passwd* nobody = getpwnam("nobody");
        // sway creates its sockets in this folder, so the user it runs as has to own it.
        if (!nobody || chown(QFile::encodeName(folder).constData(), nobody->pw_uid, nobody->pw_gid) != 0) {
            m_failure = QStringLiteral("no user nobody to run sway as");
            return;
        }
        // A change of user drops the parent-death signal: setpriv sets it again after.
        command = QStringList{QStringLiteral("--reuid=%1").arg(nobody->pw_uid),
                              QStringLiteral("--regid=%1").arg(nobody->pw_gid), QStringLiteral("--clear-groups"),
                              QStringLiteral("--pdeathsig=TERM")} +
                  command;
        // The whole command is now setpriv with its options, followed by sway -c and the
        // configuration's path.
        command.prepend(QStringLiteral("setpriv"));
    }
    // Starts out empty, so apart from PATH nothing of the test's own environment, such as its
    // DISPLAY, reaches sway.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    environment.insert(QStringLiteral("HOME"), folder);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder);
    // With the headless backend, no input devices and the pixman software renderer, sway needs
    // neither a graphics card nor a seat.
    environment.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
    environment.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
    environment.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
    m_sway = std::make_unique<OwnedProcess>();
    m_sway->setProcessEnvironment(environment);
    m_sway->setWorkingDirectory(folder);
    m_sway->setStandardOutputFile(QProcess::nullDevice());
    m_sway->setStandardErrorFile(folder + QStringLiteral("/sway.log"));
    // start() takes the list by reference, so it sees it without the program name, in whichever
    // order the two arguments are evaluated.
    m_sway->start(command.takeFirst(), command);
    if (!m_sway->waitForStarted(startTimeoutMs)) {
        m_failure = QStringLiteral("sway did not start: %1").arg(m_sway->errorString());
        return;
    }
    const QDir runtime(folder);
    const bool up = QTest::qWaitFor(
        [&] {
            // Sockets count as system entries and a listing of plain files would miss them. The
            // wildcard covers the user and process ids in sway's socket name.
            const QStringList sockets = runtime.entryList({QStringLiteral("sway-ipc.*.sock")}, QDir::System);
            if (sockets.isEmpty() || !runtime.exists(QStringLiteral("wayland-1")))
                return false;
            m_ipcSocket = runtime.filePath(sockets.first());
            // A socket can exist before sway answers on it. A failed question gives a null value,
            // which is no array, so the wait goes on. ask() uses m_ipcSocket, which is why that is
            // set just before.
            return ask(QStringLiteral("get_outputs")).isArray();
        },
        startTimeoutMs);
    if (!up) {
        QFile log(folder + QStringLiteral("/sway.log"));
        log.open(QIODevice::ReadOnly);
        // Keeps only the last 2000 bytes of the log, where the cause of a failed start is
        // likeliest to be.
        m_failure = QStringLiteral("sway did not come up: %1").arg(QString::fromUtf8(log.readAll().right(2000)));
        return;
    }
    // A full path, which Wayland clients accept, so the test's own XDG_RUNTIME_DIR can stay as it
    // is.
    qputenv("WAYLAND_DISPLAY", QFile::encodeName(runtime.filePath(QStringLiteral("wayland-1"))));
}

WaylandSession::~WaylandSession() {
    // Goes first, while the runtime folder that sway uses still exists.
    m_sway.reset();
    // qgetenv() gives the same empty value for an unset and an empty variable, so both end up
    // unset.
    if (m_savedWaylandDisplay.isEmpty())
        qunsetenv("WAYLAND_DISPLAY");
    else
        qputenv("WAYLAND_DISPLAY", m_savedWaylandDisplay);
}

QJsonValue WaylandSession::ask(const QString& type) {
    const auto answer = output(QStringLiteral("swaymsg"), {QStringLiteral("-s"), m_ipcSocket, QStringLiteral("-r"),
                                                           QStringLiteral("-t"), type});
    // The tree comes as an object, outputs and workspaces as arrays. A failed command gives null
    // and unreadable output an empty object; the callers' toArray() and toObject() turn these into
    // empty results.
    return answer ? QJsonDocument::fromJson(*answer).isArray()
                        ? QJsonValue(QJsonDocument::fromJson(*answer).array())
                        : QJsonValue(QJsonDocument::fromJson(*answer).object())
                  : QJsonValue();
}

bool WaylandSession::command(const QString& commands) {
    // swaymsg exits with an error when sway rejects a command, and output() then returns nothing.
    const auto answer = output(QStringLiteral("swaymsg"), {QStringLiteral("-s"), m_ipcSocket, commands});
    return answer.has_value();
}

QJsonObject WaylandSession::window(qint64 pid) {
    QJsonObject found;
    collectWindows(ask(QStringLiteral("get_tree")).toObject(), pid, found);
    return found;
}

QJsonArray WaylandSession::workspaces() {
    return ask(QStringLiteral("get_workspaces")).toArray();
}

QSize WaylandSession::logicalScreen() {
    // sway gives the rect after scaling: 1280 by 800 device pixels at scale 2 are 640 by 400 here.
    // Without an answer each lookup falls through to an empty value and the size is 0 by 0.
    const QJsonObject rect = ask(QStringLiteral("get_outputs")).toArray().first().toObject().value(QStringLiteral("rect")).toObject();
    return QSize(rect.value(QStringLiteral("width")).toInt(), rect.value(QStringLiteral("height")).toInt());
}

QString WaylandSession::activationToken() {
    // The helper gets no arguments, so the desktop it asks has to come from the environment, where
    // the constructor put WAYLAND_DISPLAY. The token is empty when the helper fails.
    const auto token = output(QStringLiteral(BQ_ACTIVATION_TOKEN_BINARY), {});
    return token ? QString::fromUtf8(*token).trimmed() : QString();
}
