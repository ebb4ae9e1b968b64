/*
 * Maps the names a program is known by to one application identifier through a fixed table. The
 * list of identities is walked twice: first for a table entry, then for any usable name, so a
 * known alias late in the list beats an unknown name before it.
 */
#include "BundleIdentifierAliases.h"

#include <QHash>

namespace {

// Keys are compared in lower case.
const QHash<QString, QString>& aliases() {
    // Built on the first call and shared from then on. A key containing a capital would never
    // match, because lookups are lowered first; the values keep their own case.
    static const QHash<QString, QString> table{
        {QStringLiteral("zoom"), QStringLiteral("us.zoom.xos")},
        {QStringLiteral("us.zoom.zoom"), QStringLiteral("us.zoom.xos")},
        {QStringLiteral("zoom-client"), QStringLiteral("us.zoom.xos")},
        // Zoom's helper that runs while a meeting is in progress.
        {QStringLiteral("aomhost"), QStringLiteral("us.zoom.CptHost")},
        {QStringLiteral("teams"), QStringLiteral("com.microsoft.teams")},
        {QStringLiteral("teams-insiders"), QStringLiteral("com.microsoft.teams")},
        {QStringLiteral("teams-for-linux"), QStringLiteral("com.microsoft.teams")},
        {QStringLiteral("com.github.ismaelmartinez.teams_for_linux"), QStringLiteral("com.microsoft.teams")},
        {QStringLiteral("microsoft-edge"), QStringLiteral("com.microsoft.edgemac")},
        {QStringLiteral("microsoft-edge-stable"), QStringLiteral("com.microsoft.edgemac")},
        {QStringLiteral("microsoft-edge-beta"), QStringLiteral("com.microsoft.edgemac")},
        {QStringLiteral("msedge"), QStringLiteral("com.microsoft.edgemac")},
        {QStringLiteral("com.microsoft.edge"), QStringLiteral("com.microsoft.edgemac")},
        {QStringLiteral("google-chrome"), QStringLiteral("com.google.Chrome")},
        {QStringLiteral("google-chrome-stable"), QStringLiteral("com.google.Chrome")},
        {QStringLiteral("chrome"), QStringLiteral("com.google.Chrome")},
        {QStringLiteral("com.google.chrome"), QStringLiteral("com.google.Chrome")},
        {QStringLiteral("chromium"), QStringLiteral("com.google.Chrome")},
        {QStringLiteral("chromium-browser"), QStringLiteral("com.google.Chrome")},
        {QStringLiteral("org.chromium.chromium"), QStringLiteral("com.google.Chrome")},
        {QStringLiteral("ciscocollabhost"), QStringLiteral("com.cisco.webex")},
        {QStringLiteral("webex"), QStringLiteral("com.cisco.webex")},
        {QStringLiteral("slack"), QStringLiteral("com.slack.Slack")},
        {QStringLiteral("com.slack.slack"), QStringLiteral("com.slack.Slack")},
    };
    return table;
}

} // namespace

QString BundleIdentifierAliases::bundleIdentifier(const QStringList& identities) {
    for (const auto& identity : identities) {
        // Lowering lets "com.google.Chrome" find the key "com.google.chrome" and come back in the
        // table's spelling.
        const auto alias = aliases().constFind(identity.toLower());
        if (alias != aliases().cend())
            return *alias;
    }
    // Reached only when no identity has an alias: {"", "Foo"} gives "Foo", its case unchanged,
    // while {"Foo", "Slack"} has already returned "com.slack.Slack" above.
    for (const auto& identity : identities)
        if (!identity.isEmpty())
            return identity;
    return {};
}
