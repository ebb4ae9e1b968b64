#include "platform/LinuxWorkspace.h"

#include "platform/BundleIdentifierAliases.h"
#include "support/DesktopSession.h"
#include "support/TemporaryHome.h"

#include <QTest>

// The workspace against a private X display with a window manager: windows
// activated with xdotool change the application in front.
class tst_LinuxWorkspace : public QObject {
    Q_OBJECT
private:
    TemporaryHome m_home;

private slots:
    void aliasesGiveTheCounterpartsIdentifiers_data() {
        QTest::addColumn<QStringList>("identities");
        QTest::addColumn<QString>("expected");
        QTest::newRow("chrome window class")
            << QStringList{QString(), QStringLiteral("Google-chrome")} << QStringLiteral("com.google.Chrome");
        QTest::newRow("chromium flatpak")
            << QStringList{QStringLiteral("org.chromium.Chromium"), QStringLiteral("bwrap")}
            << QStringLiteral("com.google.Chrome");
        QTest::newRow("edge executable")
            << QStringList{QStringLiteral("msedge")} << QStringLiteral("com.microsoft.edgemac");
        QTest::newRow("slack snap") << QStringList{QStringLiteral("slack"), QStringLiteral("electron")}
                                    << QStringLiteral("com.slack.Slack");
        QTest::newRow("zoom") << QStringList{QStringLiteral("zoom")} << QStringLiteral("us.zoom.xos");
        QTest::newRow("teams for linux")
            << QStringList{QStringLiteral("teams-for-linux")} << QStringLiteral("com.microsoft.teams");
        QTest::newRow("webex") << QStringList{QStringLiteral("CiscoCollabHost")}
                               << QStringLiteral("com.cisco.webex");
        QTest::newRow("unknown keeps its first identity")
            << QStringList{QString(), QStringLiteral("org.gnome.TextEditor"),
                           QStringLiteral("gnome-text-editor")}
            << QStringLiteral("org.gnome.TextEditor");
        QTest::newRow("nothing") << QStringList{QString()} << QString();
    }
    void aliasesGiveTheCounterpartsIdentifiers() {
        QFETCH(QStringList, identities);
        QFETCH(QString, expected);
        QCOMPARE(BundleIdentifierAliases::bundleIdentifier(identities), expected);
    }

    void sandboxedProcessesAreKnownByTheirAppId_data() {
        QTest::addColumn<QString>("controlGroups");
        QTest::addColumn<QString>("expected");
        QTest::newRow("flatpak") << QStringLiteral("0::/user.slice/user-1000.slice/user@1000.service/"
                                                   "app.slice/app-flatpak-com.slack.Slack-2731.scope\n")
                                 << QStringLiteral("com.slack.Slack");
        QTest::newRow("snap") << QStringLiteral("0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
                                                "snap.zoom-client.zoom-client-4b1c.scope\n")
                              << QStringLiteral("zoom-client");
        QTest::newRow("plain") << QStringLiteral("0::/user.slice/user-1000.slice/session-2.scope\n")
                               << QString();
    }
    void sandboxedProcessesAreKnownByTheirAppId() {
        QFETCH(QString, controlGroups);
        QFETCH(QString, expected);
        QCOMPARE(LinuxWorkspace::sandboxIdentifier(controlGroups), expected);
    }

    void activeWindowIsTheFrontmostApplication() {
        DesktopSession desktop(DesktopSession::display);
        QVERIFY2(desktop.failure().isEmpty(), qPrintable(desktop.failure()));
        LinuxWorkspace workspace;
        const auto chrome = desktop.openWindow(QStringLiteral("google-chrome"));
        const auto editor = desktop.openWindow(QStringLiteral("mousepad"));
        QVERIFY(!chrome.isEmpty() && !editor.isEmpty());

        QVERIFY(desktop.activate(chrome));
        QTRY_COMPARE(workspace.frontmostApplication().value_or(Workspace::Application()).bundleIdentifier,
                     QStringLiteral("com.google.Chrome"));
        QVERIFY(desktop.activate(editor));
        QTRY_COMPARE(workspace.frontmostApplication().value_or(Workspace::Application()).bundleIdentifier,
                     QStringLiteral("Xmessage"));
    }

    void runningProcessesAreKnownByTheirIdentifiers() {
        DesktopSession desktop(0);
        QVERIFY(
            desktop.runAs(QStringLiteral("/bin/sleep"), QStringLiteral("slack"), {QStringLiteral("600")}));
        LinuxWorkspace workspace;
        QTRY_VERIFY(workspace.runningBundleIdentifiers().contains(QStringLiteral("com.slack.Slack")));
        const auto self = LinuxWorkspace::processIdentity(QCoreApplication::applicationPid());
        QCOMPARE(self.executableName, QStringLiteral("tst_LinuxWorkspace"));
    }

    void withoutDisplayThereIsNoFrontmostApplication_data() {
        QTest::addColumn<QByteArray>("display");
        QTest::newRow("unset") << QByteArray();
        QTest::newRow("no server") << QByteArray(":93");
    }
    void withoutDisplayThereIsNoFrontmostApplication() {
        QFETCH(QByteArray, display);
        DesktopSession desktop(0);
        qputenv("DISPLAY", display);
        LinuxWorkspace workspace;
        QCOMPARE(workspace.frontmostApplication().has_value(), false);
        QCOMPARE(workspace.frontmostApplication().has_value(), false);
    }
};

QTEST_GUILESS_MAIN(tst_LinuxWorkspace)
#include "tst_LinuxWorkspace.moc"
