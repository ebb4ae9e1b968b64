#include "speech/SpeechAudio.h"
#include "speech/WorkerProtocol.h"
#include "support/AudioHarness.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

bool run(const QString& program, const QStringList& arguments) {
    return QProcess::execute(program, arguments) == 0;
}

// How far below `reference` the difference of `samples` from it lies, in
// decibels, over the length both have.
double signalToError(const std::vector<float>& samples, const QVector<float>& reference) {
    const size_t count = std::min(samples.size(), size_t(reference.size()));
    double signal = 0;
    double error = 0;
    for (size_t i = 0; i < count; ++i) {
        signal += double(reference[qsizetype(i)]) * reference[qsizetype(i)];
        const double difference = samples[i] - reference[qsizetype(i)];
        error += difference * difference;
    }
    return 10 * std::log10(signal / std::max(error, 1e-30));
}

} // namespace

// Files as the speech worker gets them: real speech recorded at the rates and in
// the formats the recorder writes, against sox's own conversion to 16 kHz mono.
class tst_SpeechAudio : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_speech;

    QString path(const QString& name) const { return m_dir.filePath(name); }
    // The speech as sox writes it at `rate` with `channels` in `encoding`.
    QString recording(int rate, int channels, const QString& encoding, int bits) const {
        const QString name =
            path(QStringLiteral("speech-%1-%2-%3%4.wav").arg(rate).arg(channels).arg(encoding).arg(bits));
        if (!QFile::exists(name))
            run("sox", {m_speech, "-r", QString::number(rate), "-c", QString::number(channels), "-e",
                        encoding, "-b", QString::number(bits), name});
        return name;
    }

private slots:
    void initTestCase() {
        m_speech = path("speech.wav");
        QVERIFY(
            run("espeak-ng", {"-w", m_speech,
                              "Marketing prepares the announcement, engineering freezes the release branch "
                              "on Wednesday, and support gets the notes on Thursday morning."}));
        QVERIFY(run("sox", {m_speech, "-r", "16000", "-c", "1", "-e", "floating-point", "-b", "32",
                            path("reference.wav")}));
    }

    void matchesAHighQualityConversion_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<int>("bits");
        QTest::newRow("system audio, 48 kHz 16-bit") << 48000 << 1 << "signed-integer" << 16;
        QTest::newRow("system audio, 44.1 kHz 16-bit") << 44100 << 1 << "signed-integer" << 16;
        QTest::newRow("microphone, 48 kHz float") << 48000 << 1 << "floating-point" << 32;
        QTest::newRow("microphone, 44.1 kHz float") << 44100 << 1 << "floating-point" << 32;
        QTest::newRow("stereo, 44.1 kHz 16-bit") << 44100 << 2 << "signed-integer" << 16;
        QTest::newRow("espeak-ng's own, 22.05 kHz") << 22050 << 1 << "signed-integer" << 16;
        QTest::newRow("already 16 kHz") << 16000 << 1 << "floating-point" << 32;
    }

    void matchesAHighQualityConversion() {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(QString, encoding);
        QFETCH(int, bits);
        const auto samples = SpeechAudio::read(recording(rate, channels, encoding, bits));
        QVERIFY(samples.ok());
        const AudioWav reference = AudioWav::read(path("reference.wav"));
        QVERIFY(reference.valid);
        QVERIFY2(std::abs(qsizetype(samples.value().size()) - reference.samples.size()) <= 1,
                 qPrintable(QString::number(samples.value().size())));
        // sox keeps 95% of the band and the conversion here 90%: what differs is
        // mostly the speech's little energy between the two edges, about 38 dB
        // below it. A conversion that aliases, even linear interpolation, stays
        // under 30 dB.
        const double decibels = signalToError(samples.value(), reference.samples);
        QVERIFY2(decibels > 35, qPrintable(QString::number(decibels)));
    }

    void eachFileStandsAlone() {
        // The reading buffers outlive each file: a short file after a long one
        // must not bring any of the long one's samples along.
        const QString shortFile = path("short.wav");
        QVERIFY(run("sox", {recording(44100, 1, "signed-integer", 16), shortFile, "trim", "0", "0.5"}));
        const auto first = SpeechAudio::read(shortFile);
        QVERIFY(first.ok());
        QCOMPARE(first.value().size(), size_t(WorkerProtocol::sampleRate / 2));
        QVERIFY(SpeechAudio::read(recording(44100, 2, "signed-integer", 16)).ok());
        const auto again = SpeechAudio::read(shortFile);
        QVERIFY(again.ok());
        QCOMPARE(again.value(), first.value());
    }

    void emptyAndUnreadableFiles() {
        const QString empty = path("empty.wav");
        QVERIFY(run("sox", {"-n", "-r", "44100", "-c", "1", "-b", "16", empty, "trim", "0", "0"}));
        const auto none = SpeechAudio::read(empty);
        QVERIFY(none.ok());
        QVERIFY(none.value().empty());

        QVERIFY(!SpeechAudio::read(path("missing.wav")).ok());
    }
};

QTEST_GUILESS_MAIN(tst_SpeechAudio)
#include "tst_SpeechAudio.moc"
