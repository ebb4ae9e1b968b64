/*
 * Tests two pieces that app and worker both depend on: the framing of messages on a byte stream,
 * and the splitting of long audio into windows. Frames are encoded, fed to take() in awkward
 * portions and compared with what was sent; malformed bytes must be reported as corrupt. The
 * window tests follow the pieces from the first sample to the last.
 */
#include "speech/WhisperWindows.h"
#include "speech/WorkerProtocol.h"

#include <QTest>

// The frames between app and worker, and the Whisper windows the worker decodes.
class tst_WorkerProtocol : public QObject {
    Q_OBJECT
private slots:
    void framesSurviveSplitDelivery() {
        const WorkerProtocol::Message sent{{{"op", "transcribe"}, {"language", "de"}}, {0.5f, -0.25f, 1.0f}};
        // Two frames back to back, the second without samples, to show that take() finds the
        // border between them.
        const QByteArray frame =
            WorkerProtocol::encode(sent) + WorkerProtocol::encode({{{"op", "load"}}, {}});
        QByteArray buffer;
        WorkerProtocol::Message got;
        // Byte by byte: nothing is taken before a frame is whole.
        for (qsizetype i = 0; i + 1 < WorkerProtocol::encode(sent).size(); ++i) {
            buffer.append(frame[i]);
            QCOMPARE(WorkerProtocol::take(buffer, got), WorkerProtocol::Take::incomplete);
        }
        // Delivers the first frame's last byte together with the whole second frame. Each take()
        // may remove only its own frame, or the second call would find nothing.
        buffer.append(frame.mid(WorkerProtocol::encode(sent).size() - 1));
        QCOMPARE(WorkerProtocol::take(buffer, got), WorkerProtocol::Take::message);
        QCOMPARE(got.header, sent.header);
        QCOMPARE(got.samples, sent.samples);
        QCOMPARE(WorkerProtocol::take(buffer, got), WorkerProtocol::Take::message);
        QCOMPARE(got.header.value("op").toString(), QStringLiteral("load"));
        QVERIFY(got.samples.empty());
        QVERIFY(buffer.isEmpty());
    }

    void brokenFramesAreCorrupt_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("header longer than frame") << QByteArray::fromHex("0800000010000000"
                                                                         "7b7d0000");
        QTest::newRow("samples not whole floats") << QByteArray::fromHex("0700000002000000"
                                                                         "7b7d00");
        QTest::newRow("header not JSON") << QByteArray::fromHex("0600000002000000"
                                                                "2121");
        // Only the length has arrived, yet the answer must be corrupt and not incomplete: the
        // reader would otherwise go on collecting bytes for a frame of that size.
        QTest::newRow("absurd length") << QByteArray::fromHex("ffffffff");
    }
    void brokenFramesAreCorrupt() {
        QFETCH(QByteArray, bytes);
        WorkerProtocol::Message got;
        QCOMPARE(WorkerProtocol::take(bytes, got), WorkerProtocol::Take::corrupt);
    }

    void whisperWindowsStayUnder29Seconds_data() {
        QTest::addColumn<qsizetype>("samples");
        QTest::addColumn<int>("windows");
        QTest::newRow("none") << qsizetype(0) << 0;
        QTest::newRow("one second") << qsizetype(16000) << 1;
        QTest::newRow("exactly 29 s") << qsizetype(29 * 16000) << 1;
        // 464001 samples are one too many for a single window. They must become two of at least
        // 231999 each, not one full window and a single sample.
        QTest::newRow("29 s and one sample") << qsizetype(29 * 16000 + 1) << 2;
        QTest::newRow("70 s") << qsizetype(70 * 16000) << 3;
    }
    void whisperWindowsStayUnder29Seconds() {
        QFETCH(qsizetype, samples);
        QFETCH(int, windows);
        const auto split = WhisperWindows::split(samples);
        // Comes before the loop for a reason: with 0 windows expected it makes sure that the loop
        // is empty, so the division by `windows` is never reached.
        QCOMPARE(split.size(), windows);
        qsizetype next = 0;
        for (const auto& [first, count] : split) {
            // Each window has to start where the last one ended. With the final comparison against
            // `samples`, this rules out gaps, overlaps and a lost end.
            QCOMPARE(first, next);
            QVERIFY(count <= WhisperWindows::maximumSamples);
            // Windows are even, so the last one is never a sliver the engine cannot take.
            QVERIFY(count >= samples / windows - 1);
            next = first + count;
        }
        QCOMPARE(next, samples);
    }
};

QTEST_GUILESS_MAIN(tst_WorkerProtocol)
#include "tst_WorkerProtocol.moc"
