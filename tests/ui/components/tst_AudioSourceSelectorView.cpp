/*
 * Fills an AudioSourceManager by hand, compares the selector's menu with the lines expected of it,
 * then triggers entries and checks what the callback receives. Each test first puts a default
 * browser in a temporary home, because the menu's Default Browser entry depends on it, and then
 * makes the manager and the view. Small helpers flatten a menu to strings and find an entry by its
 * text.
 */
#include "audio/AudioSourceManager.h"
#include "platform/PulseAudioContext.h"
#include "support/TemporaryHome.h"
#include "ui/components/AudioSourceSelectorView.h"

#include <QFile>
#include <QMenu>
#include <QTest>

#include <memory>
#include <optional>

namespace {

// A desktop entry that makes any name a browser of the test's home.
const QByteArray anyBrowser = "[Desktop Entry]\nType=Application\nName=Browser\nExec=/usr/bin/true\n";

// Rows differ only in id, name and support; the other fields are the same for each, with the type
// fixed to process.
AudioSource application(const QString& id, const QString& name, bool supported = true) {
    return {id, name, AudioSourceType::process, std::nullopt, 0, supported, std::nullopt};
}

// One string for each action, in menu order. A separator becomes "---" and a checked entry gains "
// *", so a checked Zoom reads "Zoom *".
QStringList titles(const QMenu& menu) {
    QStringList result;
    for (const auto* item : menu.actions())
        result << (item->isSeparator()
                       ? QStringLiteral("---")
                       : item->text() + (item->isChecked() ? QStringLiteral(" *") : QString()));
    return result;
}

// Matches the bare text, without the " *" that titles() adds. It returns null when nothing
// matches, and the tests use the result at once, so the title has to be in the menu.
QAction* item(const QMenu& menu, const QString& title) {
    for (auto* action : menu.actions())
        if (action->text() == title)
            return action;
    return nullptr;
}

} // namespace

class tst_AudioSourceSelectorView : public QObject {
    Q_OBJECT
private:
    // Kept for the whole run, since the environment variables set in initTestCase() hold paths
    // inside it.
    std::unique_ptr<TemporaryHome> m_home;

private slots:
    void initTestCase() {
        m_home = std::make_unique<TemporaryHome>();
        // The system-wide search paths move into the temporary home too, so that the browsers
        // installed on the machine cannot decide the result.
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(m_home->filePath(QStringLiteral("etc-xdg"))));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(m_home->filePath(QStringLiteral("share"))));
    }

    void menuFollowsTheManager_data() {
        QTest::addColumn<QByteArray>("browser");
        QTest::addColumn<QList<AudioSource>>("applications");
        QTest::addColumn<QStringList>("expected");
        const QStringList head{QString(), QStringLiteral("Applications"), QStringLiteral("All Applications")};
        const QStringList tail{QStringLiteral("---"), QStringLiteral("Input Devices")};
        QTest::newRow("empty") << QByteArray("firefox-esr.desktop") << QList<AudioSource>{}
                               << head + QStringList{QStringLiteral("Default Browser *")} + tail;
        // Only the browser differs from the row above, so the missing entry comes from that alone.
        QTest::newRow("chrome has no default browser item")
            << QByteArray("google-chrome.desktop") << QList<AudioSource>{} << head + tail;
        QTest::newRow("applications, one unsupported")
            << QByteArray("firefox-esr.desktop")
            << QList<AudioSource>{application(QStringLiteral("1"), QStringLiteral("Zoom")),
                                  application(QStringLiteral("2"), QStringLiteral("Old"), false)}
            << head +
                   QStringList{QStringLiteral("Default Browser *"), QStringLiteral("Zoom"),
                               QStringLiteral("Old (Unsupported)")} +
                   tail;
        // Two sources go in and one line comes out, under the shorter name, although the longer
        // one is first in the list.
        QTest::newRow("one Safari entry")
            << QByteArray("firefox-esr.desktop")
            << QList<AudioSource>{application(QStringLiteral("1"),
                                              QStringLiteral("Safari Graphics and Media")),
                                  application(QStringLiteral("2"), QStringLiteral("Safari"))}
            << head + QStringList{QStringLiteral("Default Browser *"), QStringLiteral("Safari")} + tail;
    }
    void menuFollowsTheManager() {
        QFETCH(QByteArray, browser);
        QFETCH(QList<AudioSource>, applications);
        QFETCH(QStringList, expected);
        QVERIFY(m_home->chooseDefaultBrowser(browser, anyBrowser));
        AudioSourceManager manager(PulseAudioContext::shared());
        AudioSourceSelectorView view(manager, {});
        // Set after the view exists, so the menu has to reflect a later change of the manager.
        manager.setAvailableProcesses(applications);
        QCOMPARE(titles(*view.menu()), expected);
    }

    void choosingReportsTheSource() {
        QVERIFY(m_home->chooseDefaultBrowser("firefox-esr.desktop", anyBrowser));
        AudioSourceManager manager(PulseAudioContext::shared());
        manager.setAvailableProcesses({application(QStringLiteral("1"), QStringLiteral("Zoom")),
                                       application(QStringLiteral("2"), QStringLiteral("Old"), false)});
        manager.setAvailableInputDevices(
            {{QStringLiteral("mic"), QStringLiteral("Headset"), AudioSourceType::inputDevice, std::nullopt, 0,
              true, std::nullopt}});
        // An empty optional is itself a report: it is what Default Browser sends.
        QList<std::optional<AudioSource>> chosen;
        AudioSourceSelectorView view(manager,
                                     [&](const std::optional<AudioSource>& source) { chosen << source; });
        // Triggered first, while the list is still empty, so a wrong report could not be mistaken
        // for one of the three below.
        item(*view.menu(), QStringLiteral("Old (Unsupported)"))->trigger();
        QVERIFY(chosen.isEmpty());
        item(*view.menu(), QStringLiteral("Default Browser"))->trigger();
        item(*view.menu(), QStringLiteral("Zoom"))->trigger();
        item(*view.menu(), QStringLiteral("Headset"))->trigger();
        QCOMPARE(chosen.size(), 3);
        QVERIFY(!chosen[0]);
        QCOMPARE(chosen[1]->id, QStringLiteral("1"));
        QCOMPARE(chosen[2]->type, AudioSourceType::inputDevice);

        // The source is built anew with the same values, and the check mark has to move to it from
        // Default Browser.
        manager.setSelections({application(QStringLiteral("1"), QStringLiteral("Zoom")), std::nullopt});
        QVERIFY(item(*view.menu(), QStringLiteral("Zoom"))->isChecked());
        QVERIFY(!item(*view.menu(), QStringLiteral("Default Browser"))->isChecked());
    }
};

QTEST_MAIN(tst_AudioSourceSelectorView)
#include "tst_AudioSourceSelectorView.moc"
