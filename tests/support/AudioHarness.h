#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>

class OwnedProcess;
class QProcess;

// A WAV file as a test reads it back: the header fields and the samples, scaled
// to -1..1 (16-bit PCM and 32-bit float are understood).
struct AudioWav {
    bool valid = false;      // RIFF/WAVE with fmt and data chunks whose sizes match the file
    QByteArray riff;         // the first 44 bytes, for checks of the exact layout
    quint16 audioFormat = 0; // 1 PCM, 3 float
    quint16 channels = 0;
    quint32 sampleRate = 0;
    quint32 byteRate = 0;
    quint16 blockAlign = 0;
    quint16 bitsPerSample = 0;
    QVector<float> samples;

    static AudioWav read(const QString& path);
    double seconds() const { return sampleRate ? double(samples.size()) / sampleRate : 0; }
    double rms() const;
};

// A private PulseAudio daemon for one test: its own socket, PULSE_SERVER pointed
// at it for this process, stopped and removed again on destruction, and ended
// with the test process however that ends (OwnedProcess). By default
// it has the null sink "bq_speakers" (44100 Hz stereo, default sink) and the source
// "bq_microphone" (44100 Hz mono, default source) fed through the null sink
// "bq_mic_feed"; play into those with play(). With microphoneOnly there is no
// sink at all and "bq_microphone" is a 440 Hz sine source; with none, no device.
class AudioHarness {
public:
    enum class Devices { speakersAndMicrophone, microphoneOnly, none };

    explicit AudioHarness(Devices devices = Devices::speakersAndMicrophone);
    ~AudioHarness();
    AudioHarness(const AudioHarness&) = delete;
    AudioHarness& operator=(const AudioHarness&) = delete;

    bool isReady() const { return m_ready; }

    // The sound system going away (its daemon stopped, the address unanswered)
    // and coming back at the same address with the same devices, as when the
    // user restarts it. restartServer() answers whether it is back.
    void stopServer();
    bool restartServer();
    QString serverAddress() const;

    // Runs pactl against this daemon; returns its output, or a null string on failure.
    QString pactl(const QStringList& arguments) const;
    // Unloads the module that made the named sink or source.
    bool unloadDevice(const QString& name) const;
    // The record streams that clients other than the harness hold open on this daemon.
    int recordStreamCount() const;

    // Plays a file into a device; the process is owned by the caller.
    QProcess* play(const QString& path, const QString& device) const;
    bool playAndWait(const QString& path, const QString& device) const;

    // Sounds for the tests, made once per harness in its own folder.
    QString speech(const QString& text);
    QString tone(int hertz, double seconds);

private:
    bool startServer();

    QTemporaryDir m_dir;
    OwnedProcess* m_daemon = nullptr;
    QStringList m_monitors;
    QList<OwnedProcess*> m_listeners;
    QByteArray m_previousServer;
    bool m_ready = false;
    int m_sounds = 0;
};
