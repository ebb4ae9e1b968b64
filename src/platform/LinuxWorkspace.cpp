/*
 * Finds out which application is in front on an X11 display and which applications are running.
 * The front window's process id and class, together with sandbox and executable names from /proc,
 * become candidate names that BundleIdentifierAliases turns into one bundle identifier. The
 * display connection is opened on first need and checked again by each call that uses it. The
 * process scan touches none of that state and runs on a serial queue.
 */
#include "LinuxWorkspace.h"

#include "BundleIdentifierAliases.h"
#include "DesktopSettingsPanel.h"
#include "RunningApplication.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

// xcb replies are allocated with malloc and belong to the caller, so they must be released with
// free, not delete.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <class T> using Reply = std::unique_ptr<T, FreeDeleter>;

// The 0 for only_if_exists makes the server create the atom if no client has yet, so XCB_ATOM_NONE
// comes back only when the request itself fails.
unsigned internAtom(xcb_connection_t* connection, const char* name) {
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr));
    return reply ? reply->atom : unsigned(XCB_ATOM_NONE);
}

// The length counts 32-bit units, not bytes: 1 fetches up to 4 bytes. A property that is missing
// or of another type still yields a reply, but with an empty value, so callers must check the
// value's length as well as the pointer.
Reply<xcb_get_property_reply_t> windowProperty(xcb_connection_t* connection, unsigned window, unsigned atom,
                                               unsigned type, uint32_t length) {
    return Reply<xcb_get_property_reply_t>(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, atom, type, 0, length), nullptr));
}

} // namespace

LinuxWorkspace::LinuxWorkspace() = default;

LinuxWorkspace::~LinuxWorkspace() {
    disconnectDisplay();
}

// Reuses a healthy connection. After an error it drops the old one, connects again and looks up
// the root window and atoms anew, because those belong to the server that was connected.
bool LinuxWorkspace::connectDisplay() {
    if (m_connection && !xcb_connection_has_error(m_connection))
        return true;
    disconnectDisplay();
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    int screenNumber = 0;
    m_connection = xcb_connect(nullptr, &screenNumber);
    // xcb_connect returns an object even when it fails, so the failure has to be asked for, and
    // the object still has to be disconnected.
    if (xcb_connection_has_error(m_connection)) {
        disconnectDisplay();
        return false;
    }
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    // Steps to the screen that DISPLAY names: ":0.1" gives screenNumber 1 and one step. The check
    // of rem stops at the end of the list.
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    m_root = screens.data ? screens.data->root : 0;
    m_activeWindowAtom = internAtom(m_connection, "_NET_ACTIVE_WINDOW");
    m_pidAtom = internAtom(m_connection, "_NET_WM_PID");
    return m_root != 0;
}

void LinuxWorkspace::disconnectDisplay() {
    if (m_connection)
        xcb_disconnect(m_connection);
    // Cleared so that a later connect or the destructor does not disconnect twice.
    m_connection = nullptr;
}

std::optional<Workspace::Application> LinuxWorkspace::frontmostApplication() {
    if (!connectDisplay() || m_activeWindowAtom == XCB_ATOM_NONE)
        return std::nullopt;
    const auto active = windowProperty(m_connection, m_root, m_activeWindowAtom, XCB_ATOM_WINDOW, 1);
    // Guards the read below: a window manager that does not set the property leaves a value
    // shorter than one window id.
    if (!active || xcb_get_property_value_length(active.get()) < int(sizeof(xcb_window_t)))
        return std::nullopt;
    const auto window = *static_cast<xcb_window_t*>(xcb_get_property_value(active.get()));
    // The property can hold no window, for instance while nothing has the focus.
    if (window == XCB_WINDOW_NONE)
        return std::nullopt;

    // Both properties in one round trip.
    const auto pidCookie = xcb_get_property(m_connection, 0, window, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1);
    const auto classCookie =
        xcb_get_property(m_connection, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256);
    // Either reply may be null, for example if the window closed in the meantime. The process id
    // and the class are therefore handled separately, and one alone is enough to go on.
    const Reply<xcb_get_property_reply_t> pidReply(xcb_get_property_reply(m_connection, pidCookie, nullptr));
    const Reply<xcb_get_property_reply_t> classReply(
        xcb_get_property_reply(m_connection, classCookie, nullptr));

    Application application;
    if (pidReply && xcb_get_property_value_length(pidReply.get()) >= int(sizeof(uint32_t)))
        application.processIdentifier = *static_cast<uint32_t*>(xcb_get_property_value(pidReply.get()));
    QStringList windowClass; // "instance\0class\0"
    if (classReply) {
        const auto* data = static_cast<const char*>(xcb_get_property_value(classReply.get()));
        const auto length = xcb_get_property_value_length(classReply.get());
        // "term\0Term\0" splits into "term", "Term" and an empty tail. Dropping the tail and
        // prepending the others gives "Term", "term".
        for (const auto& part : QByteArray(data, length).split('\0'))
            if (!part.isEmpty())
                windowClass.prepend(QString::fromUtf8(part)); // the class before the instance
    }
    // Without a process id the identity stays empty, and only the window class can name the
    // application.
    const auto process = application.processIdentifier > 0 ? processIdentity(application.processIdentifier)
                                                           : ProcessIdentity();
    // A sandbox id is the most exact; the window class before the executable,
    // which is often a generic launcher or interpreter.
    application.bundleIdentifier = BundleIdentifierAliases::bundleIdentifier(
        QStringList{process.sandboxIdentifier} + windowClass + QStringList{process.executableName});
    return application;
}

bool LinuxWorkspace::canReadFrontmostApplication() {
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
                         qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
    // In a Wayland session the answer is no without opening the display.
    return !wayland && connectDisplay() && m_activeWindowAtom != XCB_ATOM_NONE;
}

QString LinuxWorkspace::sandboxIdentifier(qint64 processIdentifier) {
    QFile cgroup(QStringLiteral("/proc/%1/cgroup").arg(processIdentifier));
    return cgroup.open(QIODevice::ReadOnly) ? sandboxIdentifier(QString::fromUtf8(cgroup.readAll()))
                                            : QString();
}

// Tries the Flatpak pattern first, then Snap; text that fits neither gives an empty string.
// "app-flatpak-org.example.App-4242.scope" gives "org.example.App", and "snap.editor.editor.scope"
// gives "editor".
QString LinuxWorkspace::sandboxIdentifier(const QString& controlGroups) {
    // The name is matched lazily but must be followed by "-", digits and ".scope". In
    // "org.example.App-2-77.scope" the match therefore grows past the first hyphen and yields
    // "org.example.App-2".
    static const QRegularExpression flatpak(QStringLiteral("app-flatpak-([A-Za-z0-9_.-]+?)-\\d+\\.scope"));
    static const QRegularExpression snap(QStringLiteral("snap\\.([A-Za-z0-9_-]+)\\."));
    if (const auto match = flatpak.match(controlGroups); match.hasMatch())
        return match.captured(1);
    if (const auto match = snap.match(controlGroups); match.hasMatch())
        return match.captured(1);
    return {};
}

LinuxWorkspace::ProcessIdentity LinuxWorkspace::processIdentity(qint64 processIdentifier) {
    const auto base = QStringLiteral("/proc/%1/").arg(processIdentifier);
    ProcessIdentity identity{sandboxIdentifier(processIdentifier),
                             QFileInfo(QFile::symLinkTarget(base + QStringLiteral("exe"))).fileName()};
    if (identity.executableName.isEmpty()) { // another user's process: its name is still readable
        QFile comm(base + QStringLiteral("comm"));
        // The kernel ends comm with a newline, which trimmed() removes, and cuts the name to 15
        // bytes, so a long name may arrive shortened.
        if (comm.open(QIODevice::ReadOnly))
            identity.executableName = QString::fromUtf8(comm.readAll()).trimmed();
    }
    return identity;
}

// The completion runs on the queue's thread, not the caller's. The lambda captures no this, as the
// scan is static.
void LinuxWorkspace::runningBundleIdentifiers(std::function<void(QSet<QString>)> completion) {
    m_queue.async([completion = std::move(completion)] { completion(readRunningBundleIdentifiers()); });
}

// Offers the sandbox id before the executable's file name, with no window class to consult.
// Processes without an identifier are skipped, and several processes of one application merge into
// a single entry.
QSet<QString> LinuxWorkspace::readRunningBundleIdentifiers() {
    QSet<QString> identifiers;
    for (const auto& process : RunningApplication::all()) {
        const auto identifier = BundleIdentifierAliases::bundleIdentifier(
            {sandboxIdentifier(process.processIdentifier), QFileInfo(process.executablePath).fileName()});
        if (!identifier.isEmpty())
            identifiers.insert(identifier);
    }
    return identifiers;
}

bool LinuxWorkspace::canOpenNotificationSettings() const {
    return DesktopSettingsPanel::notifications().isAvailable();
}

bool LinuxWorkspace::openNotificationSettings() {
    return DesktopSettingsPanel::notifications().open();
}
