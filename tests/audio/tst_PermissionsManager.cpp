/*
 * Asks for the microphone and system audio permissions against sound servers with different
 * devices, and checks the answers, the published properties and the stored settings together. A
 * permission counts as granted when the matching device is there: the microphone for one, the
 * speakers for the other. Requests are answered later through the event loop, so the tests start
 * them and then wait. The temporary home is shared, but each data row and test keeps its settings
 * in a file of its own.
 */
#include "audio/PermissionsManager.h"
#include "platform/PulseAudioContext.h"
#include "platform/SettingsFileWriter.h"
#include "platform/UserDefaults.h"
#include "support/AudioHarness.h"
#include "support/TemporaryHome.h"

#include <QGuiApplication>
#include <QTest>

#include <memory>
#include <optional>

// Lets the enum be stored in a test data column and fetched again.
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
            SettingsFileWriter::shared(),
            m_home->filePath(QString::fromUtf8(QTest::currentDataTag()) + QStringLiteral(".json")));
        PermissionsManager manager(defaults, PulseAudioContext::shared());

        // Empty means not answered yet, which a plain false could not tell apart from a refusal.
        std::optional<bool> micAnswer;
        std::optional<bool> systemAnswer;
        std::optional<bool> published;
        manager.requestMicrophonePermission([&](bool granted) { micAnswer = granted; });
        manager.requestSystemAudioPermission([&](bool granted) {
            systemAnswer = granted;
            // Read inside the callback, to show that the property already holds the new value when
            // the answer is delivered.
            published = manager.systemAudioPermissionGranted.value();
        });
        QVERIFY(!micAnswer && !systemAnswer); // answers never come before the call returns
        QTRY_VERIFY_WITH_TIMEOUT(micAnswer && systemAnswer, 30000);
        QCOMPARE(*micAnswer, microphone);
        QCOMPARE(manager.microphonePermissionGranted.value(), microphone);
        // There is a reason exactly when the permission is denied, hence the comparison with the
        // granted flag.
        QCOMPARE(manager.microphoneDenialReason().isEmpty(), microphone);
        QCOMPARE(*systemAnswer, systemAudio);
        QCOMPARE(*published, systemAudio);
        QCOMPARE(manager.isSystemAudioPermissionDenied(), !systemAudio);
        QCOMPARE(defaults.boolean(manager.systemAudioPermissionGrantedDefaultsKey),
                 std::optional<bool>(systemAudio));
        // Having asked is remembered whatever the answer was.
        QCOMPARE(defaults.boolean(manager.systemAudioPermissionPreviouslyRequestedDefaultsKey),
                 std::optional<bool>(true));
        // After a refusal this key stays unset; it is not stored as false.
        QCOMPARE(defaults.boolean(manager.systemAudioPermissionPreviouslyGrantedDefaultsKey),
                 systemAudio ? std::optional<bool>(true) : std::nullopt);
        // Finding out the answers must not leave a record stream open on the server.
        QCOMPARE(audio.recordStreamCount(), 0);
    }

    void activationRechecksEverything() {
        auto audio = std::make_unique<AudioHarness>();
        QVERIFY(audio->isReady());
        UserDefaults defaults(SettingsFileWriter::shared(),
                              m_home->filePath(QStringLiteral("activation.json")));
        PermissionsManager manager(defaults, PulseAudioContext::shared());
        manager.refreshPermissions();
        // All three start out granted, so the later change to false can only come from the lost
        // devices.
        QTRY_VERIFY_WITH_TIMEOUT(manager.microphonePermissionGranted.value() &&
                                     manager.systemAudioPermissionGranted.value() &&
                                     manager.accessibilityPermissionGranted.value(),
                                 30000);
        // The devices go away while the application is in the background.
        for (const auto& device :
             {QStringLiteral("bq_microphone"), QStringLiteral("bq_mic_feed"), QStringLiteral("bq_speakers")})
            QVERIFY(audio->unloadDevice(device));
        // The signal is emitted by hand, as no window is there to be activated. The manager is not
        // called directly, so it has to react to the signal itself.
        emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        // Accessibility is not waited for, since removing sound devices says nothing about it.
        QTRY_VERIFY_WITH_TIMEOUT(!manager.microphonePermissionGranted.value() &&
                                     !manager.systemAudioPermissionGranted.value(),
                                 30000);
        QVERIFY(manager.isSystemAudioPermissionDenied());
        QVERIFY(!manager.microphoneDenialReason().isEmpty());
    }
};

// Unlike the guiless variant, this creates the GUI application object that qGuiApp above refers
// to.
QTEST_MAIN(tst_PermissionsManager)
#include "tst_PermissionsManager.moc"
