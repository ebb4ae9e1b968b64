#include "platform/Log.h"
#include "platform/Paths.h"

#include "support/TemporaryHome.h"

#include <QTest>

class tst_LogAndPaths : public QObject {
    Q_OBJECT
private slots:
    void messagesCarryTheirCategoryAndFormattedText() {
        QList<QByteArrayList> seen;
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

    void foldersFollowTheEnvironment() {
        TemporaryHome home;
        QCOMPARE(Paths::homeDirectory(), home.path());
        QCOMPARE(Paths::homeDocumentsDirectory(), home.filePath("Documents"));
        QCOMPARE(Paths::configDirectory(), home.filePath(".config/BrindleQuorum"));
        QCOMPARE(Paths::temporaryDirectory(), home.filePath("tmp"));
    }
};

QTEST_GUILESS_MAIN(tst_LogAndPaths)
#include "tst_LogAndPaths.moc"
