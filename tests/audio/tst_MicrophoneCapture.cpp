/*
 * Records from a virtual microphone while a call plays to the speakers, once with voice processing
 * and once without, and checks which source the stream ends up on. The order matters: the filter
 * modules are loaded first, then the far end plays, and the microphone is opened last. Samples and
 * errors arrive through callbacks that fill an atomic counter and a list under a mutex, which the
 * test polls. At the end the microphone is unloaded, and one error has to arrive.
 */
#include "platform/MicrophoneCapture.h"
#include "platform/PulseAudioContext.h"
#include "support/AudioHarness.h"
#include "support/TestServices.h"

#include <QProcess>
#include <QTest>

#include <atomic>
#include <memory>
#include <mutex>

namespace {

// The name of the source the client's microphone stream records from, or an empty string.
QString microphoneStreamSource(const AudioHarness& audio) {
    // Two lookups are needed, as a stream names its source by index only. "Source: 3" in the
    // stream's block gives "3", and the short list of sources, with the index in its first column
    // and the name in its second, turns that into the name.
    QString sourceIndex;
    for (const auto& block : audio.pactl({QStringLiteral("list"), QStringLiteral("source-outputs")})
                                 .split(QStringLiteral("Source Output #")))
        if (block.contains(QStringLiteral("media.name = \"Microphone\"")))
            sourceIndex = block.section(QStringLiteral("Source: "), 1, 1).section(QLatin1Char('\n'), 0, 0);
    for (const auto& line :
         audio.pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sources")})
             .split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!sourceIndex.isEmpty() && line.section(QLatin1Char('\t'), 0, 0) == sourceIndex)
            return line.section(QLatin1Char('\t'), 1, 1);
    return {};
}

} // namespace

class tst_MicrophoneCapture : public QObject {
    Q_OBJECT
private slots:
    void echoCancelFilterAppliesWhereOffered_data() {
        QTest::addColumn<bool>("voiceProcessing");
        QTest::addColumn<QString>("expectedSource");
        // The filter's source is named after the microphone it is built on, with ".echo-cancel"
        // added.
        QTest::newRow("voice processing") << true << QStringLiteral("bq_microphone.echo-cancel");
        QTest::newRow("plain") << false << QStringLiteral("bq_microphone");
    }
    void echoCancelFilterAppliesWhereOffered() {
        QFETCH(bool, voiceProcessing);
        QFETCH(QString, expectedSource);
        AudioHarness audio;
        QVERIFY(audio.isReady());
        // A desktop's setup: filter-apply loads module-echo-cancel when streams of one group
        // (here the role "phone") want it, the far end playing and the microphone recording.
        const QString probe = audio.pactl({QStringLiteral("load-module"), QStringLiteral("module-echo-cancel"),
                                           QStringLiteral("source_master=bq_microphone"),
                                           QStringLiteral("sink_master=bq_speakers")});
        // A null answer means the module could not be loaded. It is loaded here just to find out
        // whether it exists.
        REQUIRE_TEST_SERVICE(!probe.isNull(), "module-echo-cancel is not installed");
        // Unloaded again, so that an echo-cancel source seen later was loaded by the filter
        // modules. pactl prints the new module's index with a line break, hence trimmed().
        QVERIFY(!audio.pactl({QStringLiteral("unload-module"), probe.trimmed()}).isNull());
        for (const auto module : {"module-filter-heuristics", "module-filter-apply"})
            REQUIRE_TEST_SERVICE(!audio.pactl({QStringLiteral("load-module"), QString::fromLatin1(module)}).isNull(),
                                 QStringLiteral("%1 is not installed").arg(QString::fromLatin1(module)));
        const QString farEnd = audio.tone(300, 60);
        QVERIFY(!farEnd.isEmpty());
        QProcess call;
        call.start(QStringLiteral("paplay"),
                   {QStringLiteral("--server=") + audio.serverAddress(), QStringLiteral("--device=bq_speakers"),
                    QStringLiteral("--property=media.role=phone"),
                    QStringLiteral("--property=filter.want=echo-cancel"), farEnd});
        // The far end has to be playing before the microphone opens, since the filter is wanted
        // for the two streams together.
        QTRY_VERIFY_WITH_TIMEOUT(
            !audio.pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")})
                 .isEmpty(),
            10000);

        auto microphone = MicrophoneCapture::open(PulseAudioContext::shared());
        QVERIFY(microphone);
        microphone.value()->setVoiceProcessingEnabled(voiceProcessing);
        // Written by the sample callback and read here while recording goes on, so it is atomic.
        std::atomic<size_t> frames = 0;
        std::mutex mutex;
        QList<Error> failures;
        QVERIFY(microphone.value()->start([&](const float*, size_t count) { frames += count; },
                                          [&](const Error& error) {
                                              std::lock_guard lock(mutex);
                                              failures.append(error);
                                          }));
        // The server may move the stream to the filter after it has started, so the source is
        // polled.
        QTRY_COMPARE_WITH_TIMEOUT(microphoneStreamSource(audio), expectedSource, 10000);
        // Counting starts anew once the stream is on its final source, which shows that samples
        // still arrive there and not just before the move.
        const size_t before = frames;
        QTRY_VERIFY_WITH_TIMEOUT(frames > before + 44100, 30000);
        {
            std::lock_guard lock(mutex);
            QVERIFY2(failures.isEmpty(), qPrintable(failures.value(0).description));
        }

        // The microphone going away still ends the recording, filtered or not.
        QVERIFY(audio.unloadDevice(QStringLiteral("bq_microphone")));
        // The macro evaluates its condition again and again, so the lambda is called on the spot
        // and holds the lock for one look at a time.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                std::lock_guard lock(mutex);
                return !failures.isEmpty();
            }(),
            30000);
        {
            std::lock_guard lock(mutex);
            // The loss is reported once, not once for each buffer or retry, and the text names the
            // device.
            QCOMPARE(failures.size(), 1);
            QVERIFY2(failures.first().description.contains(QStringLiteral("bq_microphone")),
                     qPrintable(failures.first().description));
        }
        // The callbacks refer to local variables of this function, so recording is stopped before
        // they go out of scope.
        microphone.value()->stop();
        call.kill();
        call.waitForFinished();
    }
};

QTEST_GUILESS_MAIN(tst_MicrophoneCapture)
#include "tst_MicrophoneCapture.moc"
