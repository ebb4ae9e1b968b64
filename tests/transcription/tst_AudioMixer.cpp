/*
 * Checks the mixing of a chunk's system and microphone files against real WAV files written for
 * each case. One group of tests reads the mix back and compares its samples, rate and loudness
 * with the inputs. The table-driven test covers inputs that cannot be mixed, where the answer is
 * one of the original files or nothing.
 */
#include "ChunkFiles.h"

#include "support/AudioHarness.h"
#include "transcription/AudioMixer.h"

#include <QTemporaryDir>
#include <QTest>

class tst_AudioMixer : public QObject {
    Q_OBJECT
private slots:
    void mixesToTheLongerFileAtHalfLevel();
    void resamplesTheMicrophoneToTheSystemRate();
    void fallsBackToOneFile_data();
    void fallsBackToOneFile();

private:
    // Only builds the URLs; the files must already have been written to the shared folder under
    // these names.
    AudioChunk chunk(const QString& system, const QString& mic) const {
        AudioChunk chunk;
        chunk.systemAudioURL = QUrl::fromLocalFile(m_dir.filePath(system));
        chunk.micAudioURL = QUrl::fromLocalFile(m_dir.filePath(mic));
        return chunk;
    }
    QTemporaryDir m_dir;
};

void tst_AudioMixer::mixesToTheLongerFileAtHalfLevel() {
    // At 16000 Hz this is 160000 frames against the microphone's 128000, so the last 32000 frames
    // of the mix hold the system sound alone, still at half level.
    ChunkFiles::writeTone(m_dir.filePath("system_audio_0.wav"), 10.0, 16000, 0.5, 440.0);
    ChunkFiles::writeTone(m_dir.filePath("mic_audio_0.wav"), 8.0, 16000, 0.25, 300.0);
    const auto mixed = AudioMixer::mixAudioFiles(chunk("system_audio_0.wav", "mic_audio_0.wav"));
    QVERIFY(mixed);
    QVERIFY(QFileInfo(mixed->toLocalFile())
                .fileName()
                .contains(QRegularExpression(
                    "^combined_audio_[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.wav$")));
    QCOMPARE(QFileInfo(mixed->toLocalFile()).absolutePath(), QFileInfo(m_dir.path()).absoluteFilePath());

    const auto out = AudioWav::read(mixed->toLocalFile());
    const auto system = AudioWav::read(m_dir.filePath("system_audio_0.wav"));
    const auto mic = AudioWav::read(m_dir.filePath("mic_audio_0.wav"));
    QCOMPARE(out.bitsPerSample, quint16(16));
    QCOMPARE(out.sampleRate, 16000u);
    QCOMPARE(out.samples.size(), system.samples.size());
    // Two steps of a 16-bit sample, about 0.00006, leave room for rounding in the inputs and in
    // the mix.
    const float step = 2.0f / 32768.0f;
    for (qsizetype i = 0; i < out.samples.size(); i += 97) {
        // Past its end the shorter file counts as silence, which keeps the index within its
        // samples.
        const float micSample = i < mic.samples.size() ? mic.samples[i] : 0.0f;
        QVERIFY2(std::fabs(out.samples[i] - (system.samples[i] + micSample) * 0.5f) <= step,
                 qPrintable(QString::number(i)));
    }
}

void tst_AudioMixer::resamplesTheMicrophoneToTheSystemRate() {
    // Silent system audio: whatever the mix holds is the user's voice.
    ChunkFiles::writeTone(m_dir.filePath("system_audio_1.wav"), 2.0, 48000, 0.0);
    ChunkFiles::writeTone(m_dir.filePath("mic_audio_1.wav"), 2.0, 44100, 0.5, 500.0);
    const auto mixed = AudioMixer::mixAudioFiles(chunk("system_audio_1.wav", "mic_audio_1.wav"));
    QVERIFY(mixed);
    QVERIFY(mixed->toLocalFile().contains("combined_audio_"));
    const auto out = AudioWav::read(mixed->toLocalFile());
    QCOMPARE(out.sampleRate, 48000u);
    // Two seconds at 48000 Hz make 96000 frames from the microphone's 88200; the resampler may be
    // off by two.
    QVERIFY(std::abs(out.samples.size() - 96000) <= 2);
    // Loudness is compared because resampled frames do not line up with the originals. A sine of
    // peak 0.5 has an RMS near 0.354, so the mix should be near 0.177.
    const double micRms = AudioWav::read(m_dir.filePath("mic_audio_1.wav")).rms();
    QVERIFY2(std::fabs(out.rms() - micRms * 0.5) < 0.01, qPrintable(QString::number(out.rms())));
}

void tst_AudioMixer::fallsBackToOneFile_data() {
    QTest::addColumn<double>("systemSeconds"); // -1: missing, -2: not audio
    QTest::addColumn<double>("micSeconds");
    QTest::addColumn<QString>("upload"); // "system", "mic" or "" for none
    QTest::newRow("microphone missing") << 1.0 << -1.0 << "system";
    QTest::newRow("microphone not audio") << 1.0 << -2.0 << "system";
    QTest::newRow("microphone empty") << 1.0 << 0.0 << "system";
    QTest::newRow("system empty") << 0.0 << 1.0 << "mic";
    QTest::newRow("both empty") << 0.0 << 0.0 << "";
    // Missing and empty differ for the system file: an empty one falls back to the microphone, a
    // missing one gives nothing even with good microphone sound.
    QTest::newRow("system missing") << -1.0 << 1.0 << "";
    QTest::newRow("system empty, microphone missing") << 0.0 << -1.0 << "";
}

void tst_AudioMixer::fallsBackToOneFile() {
    QFETCH(double, systemSeconds);
    QFETCH(double, micSeconds);
    QFETCH(QString, upload);
    // A folder for each row keeps files of an earlier row from standing in for one that should be
    // missing.
    const QTemporaryDir dir;
    const auto make = [&](const QString& name, double seconds) {
        const QString path = dir.filePath(name);
        // Zero seconds belongs here and gives a file with only a header, while -1 matches neither
        // branch and leaves no file.
        if (seconds >= 0) {
            ChunkFiles::writeTone(path, seconds, 16000);
        } else if (seconds == -2) {
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write("not a wave file at all");
        }
        return QUrl::fromLocalFile(path);
    };
    AudioChunk chunk;
    chunk.systemAudioURL = make("system_audio_0.wav", systemSeconds);
    chunk.micAudioURL = make("mic_audio_0.wav", micSeconds);
    const auto result = AudioMixer::mixAudioFiles(chunk);
    if (upload.isEmpty())
        QVERIFY(!result);
    else
        QCOMPARE(*result, upload == "system" ? chunk.systemAudioURL : chunk.micAudioURL);
    // Falling back must hand over the original file and leave no partly made mix behind.
    QVERIFY(QDir(dir.path()).entryList({"combined_audio_*"}).isEmpty());
}

QTEST_GUILESS_MAIN(tst_AudioMixer)
#include "tst_AudioMixer.moc"
