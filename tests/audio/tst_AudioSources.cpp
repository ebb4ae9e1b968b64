/*
 * Plays a tone through a sound server set up for the tests and follows it through listing, tapping
 * and the search for the default browser's stream. The home folder, the server and the tone are
 * made once in initTestCase() and shared by the tests. A test that needs sound calls
 * startPlaying(), which yields the player process and its sink input index, and compares both with
 * what the code under test reports. It kills the player and waits for it at the end, so the next
 * test starts without that stream. The remaining tests compare sources, count the manager's
 * notifications or drive a ProcessTap by hand.
 */
#include "audio/AudioSourceManager.h"
#include "audio/DefaultBrowserFinder.h"
#include "audio/ProcessTapRecorder.h"
#include "platform/AudioBuffer.h"
#include "platform/AudioTimeStamp.h"
#include "platform/PulseAudioContext.h"
#include "platform/SerialQueue.h"
#include "support/AudioHarness.h"
#include "support/TemporaryHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QtEndian>

#include <cmath>
#include <memory>

namespace {

double pcmRms(const QByteArray& pcm) {
    // Root mean square of little-endian 16-bit samples, scaled so that full scale is 1: the
    // samples 16384 and -16384 give 0.5. An odd last byte is ignored, and no samples give 0
    // instead of a division by zero.
    double sum = 0;
    const qsizetype count = pcm.size() / 2;
    for (qsizetype i = 0; i < count; ++i) {
        const double x = qFromLittleEndian<qint16>(pcm.constData() + 2 * i) / 32768.0;
        sum += x * x;
    }
    return count ? std::sqrt(sum / double(count)) : 0;
}

} // namespace

class tst_AudioSources : public QObject {
    Q_OBJECT
private:
    // Members are destroyed in reverse order, so the audio harness goes before the home folder.
    std::unique_ptr<TemporaryHome> m_home;
    std::unique_ptr<AudioHarness> m_audio;
    QString m_tone;

    // A player that is playing now, and its sink input; paplay unless another program is given.
    std::unique_ptr<QProcess> startPlaying(uint32_t* index, const QString& program = {}) {
        std::unique_ptr<QProcess> player;
        if (program.isEmpty()) {
            // The unique_ptr takes over the process that play() returns.
            player.reset(m_audio->play(m_tone, QStringLiteral("bq_speakers")));
        } else {
            player = std::make_unique<QProcess>();
            // pacat takes its input for raw samples unless a file format is named, so the wav
            // format is given outright.
            player->start(program, {QStringLiteral("--server=") + m_audio->serverAddress(),
                                    QStringLiteral("--device=bq_speakers"), QStringLiteral("--playback"),
                                    QStringLiteral("--file-format=wav"), m_tone});
        }
        // The player's own stream, found by its process id (a player killed before may linger briefly).
        const QString pid = QStringLiteral("application.process.id = \"%1\"").arg(player->processId());
        // Not found in time: the index stays unset, for the caller to fail on.
        (void)QTest::qWaitFor(
            [&] {
                const QString inputs = m_audio->pactl({QStringLiteral("list"), QStringLiteral("sink-inputs")});
                // Each piece begins with the index itself: "Sink Input #12" leaves a piece whose
                // first line is "12", which is read as the number 12.
                for (const auto& block : inputs.split(QStringLiteral("Sink Input #"), Qt::SkipEmptyParts)) {
                    if (block.contains(pid)) {
                        *index = block.section(QLatin1Char('\n'), 0, 0).toUInt();
                        return true;
                    }
                }
                // The stream appears some time after the process starts, so the list is fetched
                // again until the process id turns up.
                return false;
            },
            30000);
        // Still running when returned; the caller kills it and waits for its end.
        return player;
    }

private slots:
    void initTestCase() {
        m_home = std::make_unique<TemporaryHome>();
        // The system-wide configuration and data folders are moved into the temporary home too, so
        // the machine's own default browser and desktop entries do not reach the tests.
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(m_home->filePath(QStringLiteral("etc-xdg"))));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(m_home->filePath(QStringLiteral("share"))));
        m_audio = std::make_unique<AudioHarness>();
        QVERIFY(m_audio->isReady());
        m_tone = m_audio->tone(523, 30);
        QVERIFY(!m_tone.isEmpty());
    }

    void sourcesCompareByIdAndType_data() {
        QTest::addColumn<AudioSource>("a");
        QTest::addColumn<AudioSource>("b");
        QTest::addColumn<bool>("equal");
        AudioSource firefox{
            QStringLiteral("42"), QStringLiteral("Firefox"), AudioSourceType::process, {}, 1, true, {}};
        // Differs from firefox in name and bundle URL only, which leaves the two equal; the device
        // below differs in type only, which does not.
        AudioSource renamed = firefox;
        renamed.name = QStringLiteral("Other");
        renamed.bundleURL = QUrl(QStringLiteral("file:///usr/bin/x"));
        AudioSource device = firefox;
        device.type = AudioSourceType::inputDevice;
        QTest::newRow("same id and type") << firefox << renamed << true;
        QTest::newRow("other type") << firefox << device << false;
        QTest::newRow("all applications")
            << AudioSource::allApplications() << AudioSource::allApplications() << true;
    }
    void sourcesCompareByIdAndType() {
        QFETCH(AudioSource, a);
        QFETCH(AudioSource, b);
        QFETCH(bool, equal);
        QCOMPARE(a == b, equal);
    }

    void managerNotifiesOnlyRealChanges() {
        AudioSourceManager manager(PulseAudioContext::shared());
        QVERIFY(!manager.selections().selectedProcess);
        int changes = 0;
        auto subscription = manager.subscribe([&] { ++changes; });
        AudioSource source{
            QStringLiteral("7"), QStringLiteral("A"), AudioSourceType::process, {}, 3, true, {}};
        // The list is empty already, so setting an empty one is no change.
        manager.setAvailableProcesses({});
        QCOMPARE(changes, 0);
        manager.setAvailableProcesses({source});
        QCOMPARE(changes, 1);
        source.name = QStringLiteral("B");
        // Same id and type, so the list counts as unchanged and nobody is notified, yet the new
        // name is stored, as the check on the first entry shows.
        manager.setAvailableProcesses({source});
        QCOMPARE(changes, 1);
        QCOMPARE(manager.availableProcesses().first().name, QStringLiteral("B"));
        manager.setSelections({});
        // Selections notify on each call, even with an equal value: the two calls take the count
        // from 1 to 3.
        manager.setSelections({});
        QCOMPARE(changes, 3);
    }

    void listsPlayingApplications() {
        // Stays 0 if the player's stream is not found in time, and then the comparison with
        // objectID is the one that is meant to fail.
        uint32_t index = 0;
        auto player = startPlaying(&index);
        const auto sources = AudioSourceManager::shared().playingApplications();
        QVERIFY(sources);
        const auto source =
            std::find_if(sources.value().begin(), sources.value().end(),
                         [&](const AudioSource& s) { return s.id == QString::number(player->processId()); });
        // Checked before the iterator is dereferenced below.
        QVERIFY(source != sources.value().end());
        QCOMPARE(source->objectID, index);
        QCOMPARE(source->type, AudioSourceType::process);
        QVERIFY(!source->name.isEmpty());
        player->kill();
        player->waitForFinished();
    }

    void tapsOneApplication() {
        uint32_t index = 0;
        auto player = startPlaying(&index);
        // The process id names the application, while the sink input index picks the stream to be
        // tapped.
        ProcessTapRecorder recorder({int32_t(player->processId()), QStringLiteral("paplay"), std::nullopt,
                                     ProcessAudioSourceType::process(index)},
                                    PulseAudioContext::shared());
        QVERIFY(recorder.start());
        QVERIFY(recorder.isRunning());
        QCOMPARE(recorder.runtimeTapSampleRate, 44100.0);
        QCOMPARE(recorder.tapChannelCount, 2u);
        // The buffer belongs to the recorder's queue, so its size is read there. The limit is in
        // bytes: 48000 bytes are 24000 mono 16-bit samples, a little over half a second at 44100
        // Hz.
        QTRY_VERIFY_WITH_TIMEOUT(recorder.queue().sync([&] { return recorder.pendingBuffer.size(); }) > 48000,
                                 30000);
        recorder.stop();
        QVERIFY(!recorder.isRunning());
        const QByteArray pcm = recorder.queue().sync([&] { return recorder.pendingBuffer; });
        // Silence would give 0, so this shows that the tone itself arrived and not just empty
        // buffers.
        QVERIFY2(pcmRms(pcm) > 0.05, qPrintable(QString::number(pcmRms(pcm))));
        QVERIFY(recorder.takeChunkData()); // still there after stop
        // stop() has to leave no record stream behind on the server.
        QCOMPARE(m_audio->recordStreamCount(), 0);
        player->kill();
        player->waitForFinished();
    }

    void systemTapTakesTheMonitorsFormat() {
        ProcessTap tap(AudioProcess::allSystemAudio(), PulseAudioContext::shared());
        // prepare() and run() are called directly here, so the flag is set by hand first.
        tap.activated = true;
        QVERIFY(tap.prepare());
        QCOMPARE(tap.aggregateNominalSampleRate, std::optional<double>(44100));
        QVERIFY(tap.aggregateStreamDescription);
        const auto format = *tap.aggregateStreamDescription;
        QCOMPARE(format.sampleRate, 44100.0);
        QCOMPARE(format.channelsPerFrame, 2u);
        // Two channels of 4-byte floats make a frame of 8 bytes.
        QCOMPARE(format.bytesPerFrame, 8u);
        QCOMPARE(format.bitsPerChannel, 32u);
        QCOMPARE(format.formatFlags, AudioStreamDescription::formatFlagIsFloat);
        tap.invalidate();
    }

    void tapRunsOnlyOncePerActivation() {
        // Declared before the tap, so it outlives the tap that runs on it.
        SerialQueue queue("test");
        ProcessTap tap(AudioProcess::allSystemAudio(), PulseAudioContext::shared());
        auto ignore = [](const AudioTimeStamp&, const AudioBuffer&) {};
        QCOMPARE(tap.run(queue, ignore, {}, {}).error().description,
                 QStringLiteral("ProcessTapError: Tap not activated!"));
        tap.activated = true;
        QVERIFY(tap.prepare());
        QVERIFY(tap.run(queue, ignore, [](ProcessTap&) {}, {}));
        // A second run() without invalidate() in between is refused with an error, and the first
        // one goes on.
        QCOMPARE(tap.run(queue, ignore, [](ProcessTap&) {}, {}).error().description,
                 QStringLiteral("ProcessTapError: Tap is already running!"));
        int invalidated = 0;
        tap.invalidate();
        // Invalidating twice in a row has to be harmless.
        tap.invalidate();
        tap.activated = true;
        QVERIFY(tap.prepare());
        QVERIFY(tap.run(queue, ignore, [&](ProcessTap&) { ++invalidated; }, {}));
        tap.invalidate();
        // Read straight after invalidate() without waiting, so the handler has to be called before
        // invalidate() returns, and just once.
        QCOMPARE(invalidated, 1);
        QVERIFY(!tap.hasTap() && !tap.hasAggregateDevice() && !tap.hasIOProc());
    }

    void findsTheDefaultBrowsersStream() {
        DefaultBrowserFinder finder(PulseAudioContext::shared());
        QCOMPARE(finder.findDefaultBrowserAudioProcess().error().description,
                 QStringLiteral("Could not find a running audio process for the default browser."));
        // A copy of the sound server's player stands in for the browser, the desktop's https handler.
        // Named after this test process, so parallel runs each find their own.
        const QString browser =
            m_home->filePath(QStringLiteral("bin/tb%1").arg(QCoreApplication::applicationPid()));
        // QFile::copy does not create folders. It does carry over the permissions, so the copy can
        // be run.
        QDir().mkpath(QFileInfo(browser).path());
        QVERIFY(QFile::copy(QStringLiteral("/usr/bin/pacat"), browser));
        QVERIFY(m_home->chooseDefaultBrowser("test-browser.desktop",
                                             "[Desktop Entry]\nType=Application\nName=Test Browser\nExec=" +
                                                 browser.toUtf8() + " %u\n"));
        // The browser is chosen but not playing yet, so there is still no stream to find.
        QVERIFY(!finder.findDefaultBrowserAudioProcess());
        uint32_t index = 0;
        auto player = startPlaying(&index, browser);
        const auto found = finder.findDefaultBrowserAudioProcess();
        QVERIFY2(found, qPrintable(found ? QString() : found.error().description));
        QCOMPARE(found.value().id, int32_t(player->processId()));
        // The name comes from the desktop entry's Name line, not from the program file.
        QCOMPARE(found.value().name, QStringLiteral("Test Browser"));
        QVERIFY(found.value().sourceType == ProcessAudioSourceType::process(index));
        QVERIFY(!DefaultBrowserFinder::isDefaultBrowserChrome());
        player->kill();
        player->waitForFinished();
        // An entry counts only while its program exists.
        QVERIFY(m_home->chooseDefaultBrowser(
            "google-chrome-beta.desktop",
            "[Desktop Entry]\nType=Application\nName=Chrome\nExec=" + browser.toUtf8() + " %U\n"));
        // Decided by the desktop entry's file name: the program is the same copy as before, and
        // the beta channel counts as Chrome too.
        QVERIFY(DefaultBrowserFinder::isDefaultBrowserChrome());
    }
};

QTEST_GUILESS_MAIN(tst_AudioSources)
#include "tst_AudioSources.moc"
