// A screen reader's user on a real desktop: the built program on a private X
// display with the accessibility bus a screen reader listens on (the bus
// launcher in the test's own D-Bus session starts it and its registry), a
// fresh home with three stored meetings, real key presses, and a listener
// that hears over AT-SPI what a screen reader hears: the list's rows focused
// and selected as the arrows move them, each read by its title, day and time,
// and the messages told as notifications with their words: a recording's
// start and stop, a toast with its kind, and the quit's notice.
#include "BuiltProgram.h"
#include "DesktopCommands.h"
#include "DesktopRun.h"

#include "store/Note.h"
#include "store/SQLiteManager.h"
#include "support/AudioHarness.h"
#include "support/OwnedProcess.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

constexpr int waitMs = 30000;

// What the listener heard: {"event", "detail", "role", "name"} a line.
class Listener {
public:
    bool start() {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Debian's Python, which the bindings install for.
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral(BQ_ATSPI_LISTENER), QStringLiteral("BrindleQuorum")});
        return m_process.waitForStarted() && QTest::qWaitFor([this] { return read(), m_listening; }, waitMs);
    }

    // The first thing heard after `from` (an index into everything heard) that
    // `wanted` takes, waiting for it; its index, or -1.
    qsizetype waitFor(const std::function<bool(const QJsonObject&)>& wanted, qsizetype from = 0,
                      int timeoutMs = waitMs) {
        qsizetype found = -1;
        (void)QTest::qWaitFor(
            [&] {
                read();
                for (qsizetype i = from; i < m_heard.size() && found < 0; ++i)
                    if (wanted(m_heard.at(i)))
                        found = i;
                return found >= 0;
            },
            timeoutMs);
        return found;
    }
    QJsonObject at(qsizetype index) const { return m_heard.at(index); }
    qsizetype count() { return read(), m_heard.size(); }
    // Everything heard, for a failure's message and the run's log.
    QString said() {
        read();
        QStringList lines;
        for (const auto& heard : m_heard)
            lines.append(QString::fromUtf8(QJsonDocument(heard).toJson(QJsonDocument::Compact)));
        return lines.join(QLatin1Char('\n'));
    }

private:
    void read() {
        while (m_process.canReadLine()) {
            const QByteArray line = m_process.readLine().trimmed();
            if (line == "listening")
                m_listening = true;
            else if (const auto heard = QJsonDocument::fromJson(line); heard.isObject())
                m_heard.append(heard.object());
        }
    }

    OwnedProcess m_process;
    bool m_listening = false;
    QList<QJsonObject> m_heard;
};

// A row or a notification gaining `state` ("focused", "selected", "showing").
std::function<bool(const QJsonObject&)> gains(const QString& state, const QString& role,
                                              const std::function<bool(const QString&)>& name) {
    return [=](const QJsonObject& heard) {
        return heard.value("event").toString() == QStringLiteral("object:state-changed:") + state &&
               heard.value("detail").toInt() == 1 && heard.value("role").toString() == role &&
               name(heard.value("name").toString());
    };
}

std::function<bool(const QString&)> startsWith(const QString& start) {
    return [start](const QString& name) { return name.startsWith(start); };
}

} // namespace

class tst_ScreenReaderRun : public QObject {
    Q_OBJECT
private:
    // The accessibility bus and its registry, in the test's D-Bus session and
    // on its display, with the bus's socket in a folder of the test's own.
    QTemporaryDir m_runtime;
    OwnedProcess m_accessibilityBus;

    static bool storeMeetings(BuiltProgram& app) {
        if (!QDir().mkpath(QFileInfo(app.databasePath()).path()))
            return false;
        SQLiteManager writer(app.databasePath());
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (const auto& [title, minutesAgo] : {std::pair{"Weekly sync", 0}, {"", 60}, {"", 120}}) {
            Note note;
            note.title = QString::fromUtf8(title);
            note.createdAt = now.addSecs(-60 * minutesAgo);
            note.updatedAt = note.createdAt;
            if (!writer.saveNote(note).ok())
                return false;
        }
        return true;
    }

private slots:
    void initTestCase() {
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        m_accessibilityBus.setProcessEnvironment(environment);
        m_accessibilityBus.start(QStringLiteral("/usr/libexec/at-spi-bus-launcher"),
                                 {QStringLiteral("--launch-immediately"), QStringLiteral("--a11y=1")});
        QVERIFY2(m_accessibilityBus.waitForStarted(), "at-spi-bus-launcher (at-spi2-core) is missing");
        QTRY_VERIFY_WITH_TIMEOUT(
            QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.a11y.Bus")), waitMs);
    }

    void theListsArrowsAndTheMessagesAreHeard() {
        BuiltProgram app(BuiltProgram::onboarded());
        QVERIFY(storeMeetings(app));
        Listener listener;
        QVERIFY2(listener.start(), "the AT-SPI listener (python3-pyatspi) did not start");
        // As a screen reader that is running makes every Qt program do.
        qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        app.start();
        QTRY_VERIFY_WITH_TIMEOUT(app.hasWindow(), waitMs);
        const QString window = app.window();
        // Ctrl+F puts the keyboard in the search field, Down into the list at its
        // first meeting; again until the list and its menus are there.
        const QString row = QStringLiteral("list item");
        const auto newest = startsWith(QStringLiteral("Weekly sync, "));
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return DesktopCommands::pressKeys(window, QStringLiteral("ctrl+f")) &&
                                DesktopCommands::pressKeys(window, QStringLiteral("Down")) &&
                                listener.waitFor(gains("selected", row, newest), 0, 2000) >= 0;
                     },
                     waitMs),
                 qPrintable(listener.said()));
        QVERIFY2(listener.waitFor(gains("focused", row, newest)) >= 0, qPrintable(listener.said()));

        // Each Down moves the row a screen reader reads, focused and selected; the
        // two untitled meetings read apart, by their times.
        QStringList untitled;
        for (int press = 0; press < 2; ++press) {
            const qsizetype from = listener.count();
            QVERIFY(DesktopCommands::pressKeys(window, QStringLiteral("Down")));
            const qsizetype focused =
                listener.waitFor(gains("focused", row, startsWith(QStringLiteral("Untitled Meeting, "))), from);
            QVERIFY2(focused >= 0, qPrintable(listener.said()));
            const QString name = listener.at(focused).value("name").toString();
            QVERIFY2(listener.waitFor(gains("selected", row, [&](const QString& n) { return n == name; }), from) >= 0,
                     qPrintable(listener.said()));
            untitled.append(name);
        }
        QVERIFY2(untitled.at(0) != untitled.at(1), qPrintable(untitled.join(" | ")));

        // Starting and stopping a recording is told as a notification with its words.
        const auto told = [&](const QString& text, qsizetype from) {
            return listener.waitFor(gains("showing", QStringLiteral("notification"),
                                          [&](const QString& name) { return name == text; }),
                                    from);
        };
        QVERIFY(DesktopCommands::pressKeys(window, QStringLiteral("ctrl+r")));
        const qsizetype started = told(QStringLiteral("Recording started"), 0);
        QVERIFY2(started >= 0, qPrintable(listener.said()));
        // A toast says its kind: back in the list, the meeting being recorded can't be deleted.
        for (const char* keys : {"ctrl+bracketleft", "ctrl+f", "Down", "Delete", "Return"})
            QVERIFY(DesktopCommands::pressKeys(window, QString::fromLatin1(keys)));
        QVERIFY2(told(QStringLiteral("Error: A meeting that is being recorded can't be deleted."), started) >= 0,
                 qPrintable(listener.said()));
        QVERIFY(DesktopCommands::pressKeys(window, QStringLiteral("ctrl+s")));
        const qsizetype stopped = told(QStringLiteral("Recording stopped"), started);
        QVERIFY2(stopped >= 0, qPrintable(listener.said()));

        // A quit while a meeting records says what it waits for.
        QVERIFY(DesktopCommands::pressKeys(window, QStringLiteral("ctrl+r")));
        const qsizetype again = told(QStringLiteral("Recording started"), stopped);
        QVERIFY2(again >= 0, qPrintable(listener.said()));
        QVERIFY(DesktopCommands::pressKeys(window, QStringLiteral("ctrl+q")));
        QVERIFY2(listener.waitFor(gains("showing", QStringLiteral("notification"),
                                        startsWith(QStringLiteral("Quitting once the meeting's last words are saved"))),
                                  again) >= 0,
                 qPrintable(listener.said()));
        qInfo("the listener heard:\n%s", qPrintable(listener.said()));
    }
};

int main(int argc, char** argv) {
    return DesktopRun::forBuiltPrograms(argc, argv, [&](AudioHarness&) {
        tst_ScreenReaderRun test;
        return QTest::qExec(&test, argc, argv);
    });
}

#include "tst_ScreenReaderRun.moc"
