#include "ObservedRecording.h"
#include "support/AudioHarness.h"
#include "support/TemporaryHome.h"

#include <QDir>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

// What a run of final chunks holds: its wall-clock span, and the seconds of
// microphone and of system audio in it (each system chunk after the first
// repeats the last 2 s of the one before).
struct Coverage {
    double span = 0;
    double microphone = 0;
    double system = 0;
};

Coverage coverageOf(const QList<AudioChunk>& chunks) {
    Coverage coverage;
    if (chunks.isEmpty())
        return coverage;
    coverage.span = chunks.first().startTime.msecsTo(chunks.last().endTime) / 1000.0;
    for (qsizetype i = 0; i < chunks.size(); ++i) {
        coverage.microphone += AudioWav::read(chunks[i].micAudioURL.toLocalFile()).seconds();
        const double system = AudioWav::read(chunks[i].systemAudioURL.toLocalFile()).seconds();
        coverage.system += i == 0 ? system : std::max(0.0, system - 2.0);
    }
    return coverage;
}

double loudestIn(const QList<AudioChunk>& chunks, bool microphone) {
    double loudest = 0;
    for (const auto& chunk : chunks)
        loudest = std::max(
            loudest,
            AudioWav::read((microphone ? chunk.micAudioURL : chunk.systemAudioURL).toLocalFile()).rms());
    return loudest;
}

} // namespace

// A recording on the test sound server while its default devices change: it
// moves to the new default and goes on.
class tst_RecordingServiceDevices : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TemporaryHome> m_home;

private slots:
    void initTestCase() { m_home = std::make_unique<TemporaryHome>(); }

    void recordingMovesToTheNewDefault_data() {
        QTest::addColumn<QStringList>("change");
        QTest::addColumn<bool>("microphoneMoves");
        // A headset plugged in and chosen as the default output.
        QTest::newRow("default output chosen")
            << QStringList{QStringLiteral("load-module module-null-sink sink_name=bq_headset rate=48000"),
                           QStringLiteral("set-default-sink bq_headset")}
            << false;
        // The speakers unplugged: the server falls back to the other output.
        QTest::newRow("default output unplugged")
            << QStringList{QStringLiteral("unload bq_speakers")} << false;
        QTest::newRow("default input chosen")
            << QStringList{QStringLiteral("load-module module-sine-source source_name=bq_headset_mic "
                                          "rate=48000 frequency=700"),
                           QStringLiteral("set-default-source bq_headset_mic")}
            << true;
        QTest::newRow("default input unplugged")
            << QStringList{QStringLiteral("load-module module-sine-source source_name=bq_headset_mic "
                                          "rate=48000 frequency=700"),
                           QStringLiteral("unload bq_microphone"),
                           QStringLiteral("set-default-source bq_headset_mic")}
            << true;
    }
    void recordingMovesToTheNewDefault() {
        QFETCH(QStringList, change);
        QFETCH(bool, microphoneMoves);
        AudioHarness audio;
        QVERIFY(audio.isReady());
        const QString speech = audio.speech(QStringLiteral("Before the change. After the change we go on."));
        const QString tone = audio.tone(300, 30);
        ObservedRecording observed;
        auto service = observed.makeService(true);
        std::unique_ptr<QProcess> microphone(audio.play(tone, QStringLiteral("bq_mic_feed")));
        QVERIFY(service->setupMicrophone());
        QVERIFY(service->startRecording());
        QTRY_VERIFY_WITH_TIMEOUT(observed.finals().size() >= 2, 30000);

        std::unique_ptr<QProcess> listener;
        for (const auto& step : change) {
            if (step.startsWith(QStringLiteral("unload "))) {
                QVERIFY(audio.unloadDevice(step.section(QLatin1Char(' '), 1)));
                continue;
            }
            QVERIFY2(!audio.pactl(step.split(QLatin1Char(' '))).isNull(), qPrintable(step));
            if (step.contains(QStringLiteral("sink_name=bq_headset"))) {
                // A low-latency listener keeps the new null sink rendering as a real device
                // does; an idle one renders its first block up to 2 s late.
                listener = std::make_unique<QProcess>();
                listener->start(QStringLiteral("parec"), {QStringLiteral("--server=") + audio.serverAddress(),
                                                          QStringLiteral("--device=bq_headset.monitor"),
                                                          QStringLiteral("--latency-msec=20")});
                QVERIFY(listener->waitForReadyRead(10000));
            }
        }
        const int before = int(observed.finals().size());
        const QString output = audio.pactl({QStringLiteral("get-default-sink")}).trimmed();
        std::unique_ptr<QProcess> speaker(audio.play(speech, output));
        QTRY_VERIFY_WITH_TIMEOUT(observed.finals().size() >= before + 3, 30000);
        QVERIFY(service->isRecording());
        for (const auto& error : observed.errors)
            qWarning("%s", qPrintable(error.description));
        QVERIFY(observed.errors.isEmpty());
        speaker->waitForFinished(30000);
        QVERIFY(service->stopRecording());
        QTRY_VERIFY_WITH_TIMEOUT(!observed.finals().isEmpty() && observed.finals().last().isPartial, 10000);
        microphone->kill();
        microphone->waitForFinished();
        if (listener) {
            listener->kill();
            listener->waitForFinished();
        }

        const auto chunks = observed.finals();
        for (const auto& chunk : chunks) {
            QVERIFY2(AudioWav::read(chunk.micAudioURL.toLocalFile()).valid,
                     qPrintable(chunk.micAudioURL.path()));
            QVERIFY2(AudioWav::read(chunk.systemAudioURL.toLocalFile()).valid,
                     qPrintable(chunk.systemAudioURL.path()));
        }
        // The files keep the format the recording started with.
        QCOMPARE(AudioWav::read(chunks.last().micAudioURL.toLocalFile()).sampleRate, 44100u);
        QCOMPARE(AudioWav::read(chunks.last().systemAudioURL.toLocalFile()).sampleRate, 44100u);
        // At most about a second is missing across the change.
        const auto coverage = coverageOf(chunks);
        qInfo("missing across the change: %.3f s of microphone, %.3f s of system audio",
              coverage.span - coverage.microphone, coverage.span - coverage.system);
        QVERIFY2(
            coverage.span - coverage.microphone < 1.0,
            qPrintable(
                QStringLiteral("%1 s of microphone over %2 s").arg(coverage.microphone).arg(coverage.span)));
        QVERIFY2(
            coverage.span - coverage.system < 1.0,
            qPrintable(
                QStringLiteral("%1 s of system audio over %2 s").arg(coverage.system).arg(coverage.span)));
        // What the new device plays or hears is in the chunks after the change.
        const auto after = chunks.mid(before);
        if (microphoneMoves)
            QVERIFY(loudestIn(after, true) > 0.1);
        else
            QVERIFY(loudestIn(after, false) > 0.02);
        QCOMPARE(audio.recordStreamCount(), 0);
    }
};

QTEST_GUILESS_MAIN(tst_RecordingServiceDevices)
#include "tst_RecordingServiceDevices.moc"
