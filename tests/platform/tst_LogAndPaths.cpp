/*
 * Tests logging and the folder lookup. The program has two roles, chosen in main: normally it runs
 * the test class, but with an environment variable set it logs once at each of four levels and
 * exits. The console test starts the same executable in that second role, so the default sink runs
 * in a fresh process whose output can be captured whole.
 */
#include "platform/Log.h"
#include "platform/Paths.h"

#include "support/TemporaryHome.h"

#include <QProcess>
#include <QTest>

namespace {

// Set in the environment of the copy of this program that logs through the default sink.
constexpr const char* defaultSinkChild = "BQ_LOG_DEFAULT_SINK_CHILD";

void logAtEveryLevel() {
    const Log log("LogConsoleCheck");
    log.debug("debug %d", 1);
    log.info("info %s", "two");
    log.error("error %d", 3);
    log.fault("fault %s", "four");
}

} // namespace

class tst_LogAndPaths : public QObject {
    Q_OBJECT
private slots:
    void messagesCarryTheirCategoryAndFormattedText() {
        QList<QByteArrayList> seen;
        // The sink that was in place is kept so that it can be put back; this one captures seen by
        // reference and must not outlive the test body.
        const auto previous = Log::setSink([&](Log::Level level, const QByteArray& category, const QByteArray& message) {
            seen.append({QByteArray::number(int(level)), category, message});
        });
        Log("ProcessTap(zoom.us)").error("Process tap creation failed with error: %d", -50);
        Log("AudioSourceManager").info("%s", "plain");
        Log::setSink(previous);
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen[0], (QByteArrayList{QByteArray::number(int(Log::Level::Error)), "ProcessTap(zoom.us)",
                                          "Process tap creation failed with error: -50"}));
        QCOMPARE(seen[1][2], QByteArray("plain"));
        QCOMPARE(QByteArray(Log::subsystem), QByteArray("com.tolvenhardt.BrindleQuorum"));
    }

    void defaultSinkWritesNothingToTheConsole() {
        QProcess child;
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert(defaultSinkChild, "1");
        child.setProcessEnvironment(environment);
        // No arguments are needed: the variable alone selects the logging branch in main, so the
        // child never reaches qExec and cannot start children of its own.
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished());
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(child.readAllStandardOutput(), QByteArray());
        QCOMPARE(child.readAllStandardError(), QByteArray());
    }

    void foldersFollowTheEnvironment() {
        TemporaryHome home;
        QCOMPARE(Paths::homeDirectory(), home.path());
        QCOMPARE(Paths::homeDocumentsDirectory(), home.filePath("Documents"));
        QCOMPARE(Paths::configDirectory(), home.filePath(".config/BrindleQuorum"));
        QCOMPARE(Paths::temporaryDirectory(), home.filePath("tmp"));
    }
};

int main(int argc, char** argv) {
    // Decided before any test runs, since QTest's own report on standard output would break the
    // comparison with empty output.
    if (qEnvironmentVariableIsSet(defaultSinkChild)) {
        logAtEveryLevel();
        return 0;
    }
    QCoreApplication app(argc, argv);
    tst_LogAndPaths test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_LogAndPaths.moc"
