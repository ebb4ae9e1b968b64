#include "ai/LMStudioAppFinder.h"

#include "platform/RunningApplication.h"

#include <QTemporaryDir>
#include <QTest>

// Which names are LM Studio's, and that a running one is preferred to an installed one.
class tst_LMStudioAppFinder : public QObject {
    Q_OBJECT
private slots:
    void namesOfLMStudio_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("isLMStudio");
        QTest::newRow("program") << "lm-studio" << true;
        QTest::newRow("install folder") << "LM-Studio" << true;
        QTest::newRow("folder with a space") << "LM Studio" << true;
        QTest::newRow("no separator") << "LMStudio" << true;
        QTest::newRow("AppImage") << "LM-Studio-0.3.5-x64.AppImage" << true;
        QTest::newRow("older AppImage") << "LM_Studio-0.2.31.AppImage" << true;
        QTest::newRow("AppImage in capitals") << "LM-STUDIO-0.3.5.APPIMAGE" << true;
        QTest::newRow("helper program") << "lm-studio-helper" << false;
        QTest::newRow("versioned folder") << "LM-Studio-0.3.5" << false;
        QTest::newRow("desktop entry") << "lm-studio.desktop" << false;
        QTest::newRow("macOS bundle") << "LM Studio.app" << false;
        QTest::newRow("other studio") << "film-studio.AppImage" << false;
        QTest::newRow("empty") << "" << false;
    }
    void namesOfLMStudio() {
        QFETCH(QString, name);
        QFETCH(bool, isLMStudio);
        QCOMPARE(LMStudioAppFinder::isLMStudioName(name), isLMStudio);
    }

    void runningProgramComesBeforeAnInstall() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QVERIFY(QDir(folder.path()).mkdir("LM-Studio"));
        const QList<RunningApplication> running{{7, "/tmp/.mount_LM-Stu/lm-studio", "lm-studio"}};
        QCOMPARE(LMStudioAppFinder::find(running, {folder.path()}), std::optional<QString>(running[0].executablePath));
        QCOMPARE(LMStudioAppFinder::find({}, {folder.path()}),
                 std::optional<QString>(QDir(folder.path()).filePath("LM-Studio")));
        QCOMPARE(LMStudioAppFinder::find({}, {folder.filePath("missing")}), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(tst_LMStudioAppFinder)
#include "tst_LMStudioAppFinder.moc"
