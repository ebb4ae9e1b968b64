#include "audio/PermissionsManager.h"
#include "platform/UserDefaults.h"
#include "support/AudioHarness.h"
#include "support/TemporaryHome.h"

#include <QTest>

#include <memory>
#include <optional>

Q_DECLARE_METATYPE(AudioHarness::Devices)

class tst_PermissionsManager : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TemporaryHome> m_home;

private slots:
    void initTestCase() { m_home = std::make_unique<TemporaryHome>(); }

    void reportsWhatTheServerAllows_data() {
        QTest::addColumn<AudioHarness::Devices>("devices");
        QTest::addColumn<bool>("microphone");
        QTest::addColumn<bool>("systemAudio");
        QTest::newRow("speakers and microphone")
            << AudioHarness::Devices::speakersAndMicrophone << true << true;
        QTest::newRow("microphone only") << AudioHarness::Devices::microphoneOnly << true << false;
        QTest::newRow("nothing") << AudioHarness::Devices::none << false << false;
    }
    void reportsWhatTheServerAllows() {
        QFETCH(AudioHarness::Devices, devices);
        QFETCH(bool, microphone);
        QFETCH(bool, systemAudio);
        AudioHarness audio(devices);
        QVERIFY(audio.isReady());
        UserDefaults defaults(
            m_home->filePath(QString::fromUtf8(QTest::currentDataTag()) + QStringLiteral(".json")));
        PermissionsManager manager(defaults);

        std::optional<bool> micAnswer;
        std::optional<bool> systemAnswer;
        std::optional<bool> published;
        manager.requestMicrophonePermission([&](bool granted) { micAnswer = granted; });
        manager.requestSystemAudioPermission([&](bool granted) {
            systemAnswer = granted;
            published = manager.systemAudioPermissionGranted.value();
        });
        QVERIFY(!micAnswer && !systemAnswer); // answers never come before the call returns
        QTRY_VERIFY_WITH_TIMEOUT(micAnswer && systemAnswer, 30000);
        QCOMPARE(*micAnswer, microphone);
        QCOMPARE(manager.microphonePermissionGranted.value(), microphone);
        QCOMPARE(manager.microphoneDenialReason().isEmpty(), microphone);
        QCOMPARE(*systemAnswer, systemAudio);
        QCOMPARE(*published, systemAudio);
        QCOMPARE(manager.isSystemAudioPermissionDenied(), !systemAudio);
        QCOMPARE(defaults.boolean(manager.systemAudioPermissionGrantedDefaultsKey),
                 std::optional<bool>(systemAudio));
        QCOMPARE(defaults.boolean(manager.systemAudioPermissionPreviouslyRequestedDefaultsKey),
                 std::optional<bool>(true));
        QCOMPARE(defaults.boolean(manager.systemAudioPermissionPreviouslyGrantedDefaultsKey),
                 systemAudio ? std::optional<bool>(true) : std::nullopt);
        QCOMPARE(audio.recordStreamCount(), 0);
    }
};

QTEST_GUILESS_MAIN(tst_PermissionsManager)
#include "tst_PermissionsManager.moc"
