#include "DefaultBrowser.h"

// glib uses "signals" as a name, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <QFileInfo>
#include <QStandardPaths>

#include <memory>

namespace {

struct GObjectRelease {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using AppInfo = std::unique_ptr<GAppInfo, GObjectRelease>;

QString text(const char* value) {
    return value ? QString::fromUtf8(value) : QString();
}

// The program an entry's Exec line starts, its quoting undone (GIO's own
// executable name is only the line's first word).
QString program(GDesktopAppInfo* info) {
    gchar* exec = g_desktop_app_info_get_string(info, G_KEY_FILE_DESKTOP_KEY_EXEC);
    gchar** argv = nullptr;
    QString first;
    if (exec && g_shell_parse_argv(exec, nullptr, &argv, nullptr))
        first = text(argv[0]);
    g_strfreev(argv);
    g_free(exec);
    return first;
}

} // namespace

std::optional<DefaultBrowser> DefaultBrowser::find() {
    // GIO reads every association list the desktop uses (per-desktop lists,
    // added and removed associations) and keeps them current through file
    // monitors on its own thread.
    AppInfo info(g_app_info_get_default_for_uri_scheme("https"));
    if (!info)
        info.reset(g_app_info_get_default_for_uri_scheme("http"));
    if (!info || !G_IS_DESKTOP_APP_INFO(info.get()))
        return std::nullopt;
    auto* entry = G_DESKTOP_APP_INFO(info.get());
    const QString started = program(entry);
    const QString found = QStandardPaths::findExecutable(started);
    return DefaultBrowser{text(g_app_info_get_id(info.get())), text(g_desktop_app_info_get_filename(entry)),
                          text(g_app_info_get_name(info.get())),
                          QFileInfo(found.isEmpty() ? started : found).canonicalFilePath()};
}

bool DefaultBrowser::isRunningAs(const QString& executablePath, const QString& processName) const {
    if (executable.isEmpty())
        return false;
    const QString name = QFileInfo(executable).fileName();
    return executablePath == executable || QFileInfo(executablePath).fileName() == name ||
           (!processName.isEmpty() && processName == name.left(15));
}
