/*
 * Runs DefaultBrowser::find() against desktop entries and association lists written to a temporary
 * home. The setup creates that home, points the XDG variables into it and writes the entries once;
 * the tests then rewrite only the lists. Since a rewritten list takes effect with a delay, they
 * poll foundId() until the expected answer appears. The last test goes on to check the fields of
 * the browser found and how it matches a running process.
 */
#include "platform/DefaultBrowser.h"
#include "support/TemporaryHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <memory>

namespace {

// Creates the parent folders first, as QFile does not. Truncating keeps the tail of a longer
// earlier list out of a shorter new one. A short write counts as failure.
bool writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

// No browser becomes a null string, which compares equal to the empty expected value, so rows that
// expect nothing use the same comparison as the others.
QString foundId() {
    const auto browser = DefaultBrowser::find();
    return browser ? browser->desktopId : QString();
}

} // namespace

// The desktop's default browser as the desktop itself resolves it, on desktop
// entries and association lists in a temporary home.
class tst_DefaultBrowser : public QObject {
    Q_OBJECT
private:
    // Empty until initTestCase fills it; the path helpers below dereference it unchecked.
    std::unique_ptr<TemporaryHome> m_home;
    QString m_program;

    QString config(const QString& name) const { return m_home->filePath(QStringLiteral(".config/") + name); }
    QString entryPath(const QString& id) const {
        return m_home->filePath(QStringLiteral(".local/share/applications/") + id);
    }
    // The name and exec text go in as given, so a caller must do any quoting the Exec line needs.
    bool addEntry(const QString& id, const QByteArray& name, const QByteArray& exec) const {
        return writeFile(entryPath(id),
                         "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec + "\n");
    }

private slots:
    void initTestCase() {
        m_home = std::make_unique<TemporaryHome>();
        // Read once by GIO, so set before its first lookup: no system-wide entries or lists.
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(m_home->filePath(QStringLiteral("etc-xdg"))));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(m_home->filePath(QStringLiteral("share"))));
        // GIO lowercases this name to find the desktop's own list, hence testdesk-mimeapps.list in
        // the tests.
        qputenv("XDG_CURRENT_DESKTOP", "TestDesk");
        // A program in a folder whose name needs quoting on an Exec line.
        m_program = m_home->filePath(QStringLiteral("browsers and more/web-browser"));
        QDir().mkpath(QFileInfo(m_program).path());
        // The copy needs its folder to exist already, and it keeps the executable permission of
        // the source.
        QVERIFY(QFile::copy(QStringLiteral("/usr/bin/true"), m_program));
        QVERIFY(addEntry(QStringLiteral("plain.desktop"), "Plain Browser", "/usr/bin/true %u"));
        QVERIFY(addEntry(QStringLiteral("desk.desktop"), "Desk Browser", "/usr/bin/true %u"));
        QVERIFY(addEntry(QStringLiteral("added.desktop"), "Added Browser", "/usr/bin/true %u"));
        // Without the quotes the path would end at the first space, after "browsers".
        QVERIFY(addEntry(QStringLiteral("quoted.desktop"), "Quoted Browser",
                         "\"" + QFile::encodeName(m_program) + "\" --new-window %u"));
        QVERIFY(addEntry(QStringLiteral("http-only.desktop"), "Old Browser", "/usr/bin/true %u"));
        QVERIFY(addEntry(QStringLiteral("gone.desktop"), "Gone Browser", "/nonexistent/gone-browser %u"));
    }

    void findsTheDesktopsHandler_data() {
        QTest::addColumn<QByteArray>("mimeapps");
        QTest::addColumn<QByteArray>("desktopList");
        QTest::addColumn<QString>("expected");
        QTest::newRow("default application")
            << QByteArray("[Default Applications]\nx-scheme-handler/https=plain.desktop;\n") << QByteArray()
            << QStringLiteral("plain.desktop");
        // Both lists name a handler for https here, so the result shows which one wins.
        QTest::newRow("the current desktop's own list first")
            << QByteArray("[Default Applications]\nx-scheme-handler/https=plain.desktop;\n")
            << QByteArray("[Default Applications]\nx-scheme-handler/https=desk.desktop;\n")
            << QStringLiteral("desk.desktop");
        QTest::newRow("an added association")
            << QByteArray("[Added Associations]\nx-scheme-handler/https=added.desktop;\n") << QByteArray()
            << QStringLiteral("added.desktop");
        QTest::newRow("a quoted Exec line")
            << QByteArray("[Default Applications]\nx-scheme-handler/https=quoted.desktop\n") << QByteArray()
            << QStringLiteral("quoted.desktop");
        QTest::newRow("http when https has no handler")
            << QByteArray("[Default Applications]\nx-scheme-handler/http=http-only.desktop;\n")
            << QByteArray() << QStringLiteral("http-only.desktop");
        // The list does name a handler, but its program does not exist, so no browser is expected.
        QTest::newRow("an entry whose program is gone")
            << QByteArray("[Default Applications]\nx-scheme-handler/https=gone.desktop;\n") << QByteArray()
            << QString();
        QTest::newRow("nothing set") << QByteArray("[Default Applications]\n") << QByteArray() << QString();
    }
    void findsTheDesktopsHandler() {
        QFETCH(QByteArray, mimeapps);
        QFETCH(QByteArray, desktopList);
        QFETCH(QString, expected);
        // A list left by an earlier row would outrank mimeapps.list: the added association row
        // would still get desk.desktop.
        QFile::remove(config(QStringLiteral("testdesk-mimeapps.list")));
        if (!desktopList.isEmpty())
            QVERIFY(writeFile(config(QStringLiteral("testdesk-mimeapps.list")), desktopList));
        QVERIFY(writeFile(config(QStringLiteral("mimeapps.list")), mimeapps));
        // GIO learns of the change through its file monitor.
        QTRY_COMPARE_WITH_TIMEOUT(foundId(), expected, 10000);
    }

    void describesTheBrowsersEntry() {
        QVERIFY(writeFile(config(QStringLiteral("mimeapps.list")),
                          "[Default Applications]\nx-scheme-handler/https=quoted.desktop;\n"));
        // Until the change is noticed, a lookup can still give the previous answer, so the entry
        // is fetched only after this wait.
        QTRY_COMPARE_WITH_TIMEOUT(foundId(), QStringLiteral("quoted.desktop"), 10000);
        const auto browser = DefaultBrowser::find();
        QVERIFY(browser);
        QCOMPARE(browser->name, QStringLiteral("Quoted Browser"));
        QCOMPARE(browser->desktopFilePath, entryPath(QStringLiteral("quoted.desktop")));
        // The quotes, the --new-window argument and %u are gone from the executable, and symbolic
        // links in its path are resolved.
        QCOMPARE(browser->executable, QFileInfo(m_program).canonicalFilePath());
        QVERIFY(browser->isRunningAs(QFileInfo(m_program).canonicalFilePath(), QString()));
        // The same file name in another folder still matches; below, the process name alone is
        // enough when the path is empty.
        QVERIFY(browser->isRunningAs(QStringLiteral("/elsewhere/web-browser"), QString()));
        QVERIFY(browser->isRunningAs(QString(), QStringLiteral("web-browser")));
        // The program is a copy of this very file, yet neither path nor name agrees, so content
        // plays no part.
        QVERIFY(!browser->isRunningAs(QStringLiteral("/usr/bin/true"), QStringLiteral("true")));
    }
};

QTEST_GUILESS_MAIN(tst_DefaultBrowser)
#include "tst_DefaultBrowser.moc"
