/*
 * Gives a test a private PulseAudio daemon and the means to make, play and measure sound. The
 * constructor writes a startup script into a temporary folder, points PULSE_SERVER at a socket
 * there and starts the daemon; a restart reuses that same script and socket. Queries and playback
 * go through command-line tools that are given the server address explicitly. The WAV reader
 * stands apart from the daemon and works on file bytes alone.
 */
#include "AudioHarness.h"

#include "OwnedProcess.h"

#include <QFile>
#include <QProcess>
#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

namespace {

// Blocks until the program ends. A program that cannot start, crashes, exits non-zero or runs past
// 60 s gives false, and `output` is then left untouched.
bool runTool(const QString& program, const QStringList& arguments, QString* output = nullptr) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return false;
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput());
    return true;
}

} // namespace

AudioWav AudioWav::read(const QString& path) {
    AudioWav wav;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return wav;
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return wav;
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    // The RIFF size leaves out the first 8 bytes: a 244-byte file must state 236.
    if (qFromLittleEndian<quint32>(data + 4) != quint32(bytes.size() - 8))
        return wav;
    wav.riff = bytes.left(44);
    bool haveFormat = false;
    qsizetype at = 12;
    // Walks the chunks by their stated sizes, so unknown ones are stepped over and the header need
    // not be 44 bytes long.
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        const quint32 size = qFromLittleEndian<quint32>(data + at + 4);
        const qsizetype body = at + 8;
        if (body + qsizetype(size) > bytes.size())
            return wav;
        if (id == "fmt ") {
            wav.audioFormat = qFromLittleEndian<quint16>(data + body);
            wav.channels = qFromLittleEndian<quint16>(data + body + 2);
            wav.sampleRate = qFromLittleEndian<quint32>(data + body + 4);
            wav.byteRate = qFromLittleEndian<quint32>(data + body + 8);
            wav.blockAlign = qFromLittleEndian<quint16>(data + body + 12);
            wav.bitsPerSample = qFromLittleEndian<quint16>(data + body + 14);
            // Samples can't be decoded before their width is known, so a data chunk that comes
            // ahead of the format chunk is skipped.
            haveFormat = true;
        } else if (id == "data" && haveFormat) {
            if (wav.bitsPerSample == 16) {
                // Dividing by 32768 maps -32768 to -1 and 16384 to 0.5. The i + 1 bound drops an
                // odd last byte.
                for (quint32 i = 0; i + 1 < size; i += 2)
                    wav.samples.append(qFromLittleEndian<qint16>(data + body + i) / 32768.0f);
            } else if (wav.bitsPerSample == 32 && wav.audioFormat == 3) {
                for (quint32 i = 0; i + 3 < size; i += 4) {
                    float sample;
                    // The bytes may not be aligned for a float, so they are copied instead of read
                    // through a cast pointer.
                    std::memcpy(&sample, data + body + i, 4);
                    wav.samples.append(sample);
                }
            }
            // Sample formats other than the two above still count as valid, but leave `samples`
            // empty.
            wav.valid = true;
        }
        // Chunks are padded to an even length: a 5-byte body at offset 20 puts the next chunk at
        // 26, not 25.
        at = body + size + (size & 1);
    }
    // Stray bytes after the last chunk leave `at` short of the end, and a missing pad byte puts it
    // one past; either makes the file invalid.
    wav.valid = wav.valid && at == bytes.size();
    return wav;
}

// Silence and an empty file both give 0. A sine with a peak of 0.5 gives about 0.35.
double AudioWav::rms() const {
    if (samples.isEmpty())
        return 0;
    double sum = 0;
    for (float sample : samples)
        sum += double(sample) * sample;
    return std::sqrt(sum / samples.size());
}

AudioHarness::AudioHarness(Devices devices) : m_previousServer(qgetenv("PULSE_SERVER")) {
    // serverAddress() builds its address from the same file name, so the two must change together.
    const QString socket = m_dir.filePath(QStringLiteral("native"));
    QString config =
        QStringLiteral("load-module module-native-protocol-unix auth-anonymous=1 socket=%1\n").arg(socket);
    if (devices == Devices::speakersAndMicrophone)
        config +=
            QStringLiteral("load-module module-null-sink sink_name=bq_speakers rate=44100 channels=2\n");
    // The daemon runs the script from top to bottom: the feed sink must exist before the source
    // that remaps its monitor, and that source before it is made the default.
    if (devices == Devices::speakersAndMicrophone)
        config += QStringLiteral(
            "load-module module-null-sink sink_name=bq_mic_feed rate=44100 channels=1\n"
            "load-module module-remap-source source_name=bq_microphone master=bq_mic_feed.monitor\n"
            "set-default-source bq_microphone\n");
    if (devices == Devices::microphoneOnly)
        config += QStringLiteral(
            "load-module module-sine-source source_name=bq_microphone rate=44100 frequency=440\n");
    if (devices == Devices::speakersAndMicrophone)
        config += QStringLiteral("set-default-sink bq_speakers\n");
    QFile file(m_dir.filePath(QStringLiteral("test.pa")));
    // Returning here leaves the harness not ready and PULSE_SERVER as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(config.toUtf8()) < 0)
        return;
    file.close();
    qputenv("PULSE_SERVER", serverAddress().toUtf8());
    // Must be filled before startServer(), which opens one listener per entry. The other device
    // sets have no null sink and so need none.
    if (devices == Devices::speakersAndMicrophone)
        m_monitors << QStringLiteral("bq_speakers.monitor") << QStringLiteral("bq_mic_feed.monitor");
    m_ready = startServer();
}

// Overwrites m_daemon and appends to m_listeners, so stopServer() has to come first when a daemon
// was already started.
bool AudioHarness::startServer() {
    m_daemon = new OwnedProcess;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
    environment.insert(QStringLiteral("HOME"), m_dir.path());
    // Off the session bus: a daemon there claims the per-user server name and a
    // second one (the shared test daemon runs already) would refuse to start.
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    environment.remove(QStringLiteral("DISPLAY"));
    m_daemon->setProcessEnvironment(environment);
    // -n skips the default script so that only test.pa decides the devices. Staying in the
    // foreground makes the owned process the daemon itself, and the idle time of -1 keeps it up
    // without clients.
    m_daemon->start(QStringLiteral("pulseaudio"),
                    {QStringLiteral("-n"), QStringLiteral("-F"), m_dir.filePath(QStringLiteral("test.pa")),
                     QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--daemonize=no"),
                     QStringLiteral("--use-pid-file=no"),
                     QStringLiteral("--log-target=file:") + m_dir.filePath(QStringLiteral("pulse.log"))});
    const bool up =
        QTest::qWaitFor(
            [this] {
                // A daemon that has died ends the wait at once; the state check after the wait
                // tells that case from an answer.
                return m_daemon->state() == QProcess::NotRunning || !pactl({QStringLiteral("info")}).isNull();
            },
            30000) &&
        m_daemon->state() != QProcess::NotRunning;
    // An idle null sink renders its first block late (up to its 2 s maximum
    // latency); a low-latency listener keeps it running the way a real device does.
    for (const auto& monitor : m_monitors) {
        auto* listener = new OwnedProcess;
        // The first bytes prove that the monitor delivers sound. Later output is read and thrown
        // away so that it doesn't pile up in memory.
        QObject::connect(listener, &QProcess::readyReadStandardOutput, listener, [listener] {
            listener->setProperty("heard", true);
            listener->readAllStandardOutput();
        });
        listener->start(QStringLiteral("parec"),
                        {QStringLiteral("--server=") + serverAddress(), QStringLiteral("--device=") + monitor,
                         QStringLiteral("--latency-msec=20")});
        m_listeners.append(listener);
    }
    if (up)
        (void)QTest::qWaitFor(
            [this] {
                return std::all_of(m_listeners.begin(), m_listeners.end(),
                                   [](QProcess* listener) { return listener->property("heard").toBool(); });
            },
            30000);
    return up;
}

// The members are emptied as their contents are deleted, so a second call, such as the
// destructor's after a test has stopped the server, does nothing.
void AudioHarness::stopServer() {
    qDeleteAll(std::exchange(m_listeners, {}));
    delete std::exchange(m_daemon, nullptr);
}

bool AudioHarness::restartServer() {
    stopServer();
    m_ready = startServer();
    return m_ready;
}

AudioHarness::~AudioHarness() {
    stopServer();
    // Null means the variable was not set before, so it is removed again, not left behind as an
    // empty value.
    if (m_previousServer.isNull())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", m_previousServer);
}

QString AudioHarness::serverAddress() const {
    return QStringLiteral("unix:") + m_dir.filePath(QStringLiteral("native"));
}

QString AudioHarness::pactl(const QStringList& arguments) const {
    QString output;
    if (!runTool(QStringLiteral("pactl"),
                 QStringList{QStringLiteral("--server=") + serverAddress()} + arguments, &output))
        return {};
    // A command that succeeds without printing must not look like a failure, so its null output
    // becomes an empty string. unloadDevice() relies on this.
    return output.isNull() ? QStringLiteral("") : output;
}

bool AudioHarness::unloadDevice(const QString& name) const {
    for (const auto& line :
         pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("modules")})
             .split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Fields are index, module name and arguments. For bq_speakers, the arguments
        // "sink_name=bq_speakers rate=44100 channels=2" match and the index is passed to
        // unload-module. The space after the name keeps it from matching a longer name that begins
        // the same way; the last test covers a name that ends the arguments.
        const auto fields = line.split(QLatin1Char('\t'));
        if (fields.size() >= 3 &&
            (fields[2].contains(QStringLiteral("sink_name=") + name + QLatin1Char(' ')) ||
             fields[2].contains(QStringLiteral("source_name=") + name + QLatin1Char(' ')) ||
             fields[2].endsWith(QStringLiteral("_name=") + name)))
            return !pactl({QStringLiteral("unload-module"), fields[0]}).isNull();
    }
    return false;
}

int AudioHarness::recordStreamCount() const {
    const QString list =
        pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("source-outputs")});
    // Streams that modules hold (a remapped source's own) have no client.
    int count = 0;
    for (const auto& line : list.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        count += line.section(QLatin1Char('\t'), 2, 2) != QStringLiteral("-");
    // The harness's own listeners are clients too. With two of them, a remapped source's stream
    // and one recorder under test, four lines give a count of 3 and a result of 1.
    return count - int(m_listeners.size());
}

// Returns without waiting for playback. The harness keeps no record of the process, so
// stopServer() does not end it.
QProcess* AudioHarness::play(const QString& path, const QString& device) const {
    auto* process = new OwnedProcess;
    process->start(QStringLiteral("paplay"), {QStringLiteral("--server=") + serverAddress(),
                                              QStringLiteral("--device=") + device, path});
    return process;
}

bool AudioHarness::playAndWait(const QString& path, const QString& device) const {
    std::unique_ptr<QProcess> process(play(path, device));
    return process->waitForFinished(60000) && process->exitCode() == 0;
}

// Shares its counter with tone(), so file names never clash within a harness. A failure gives a
// null string; the files vanish with the temporary folder.
QString AudioHarness::speech(const QString& text) {
    const QString path = m_dir.filePath(QStringLiteral("sound_%1.wav").arg(++m_sounds));
    return runTool(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), path, text}) ? path : QString();
}

QString AudioHarness::tone(int hertz, double seconds) {
    const QString path = m_dir.filePath(QStringLiteral("sound_%1.wav").arg(++m_sounds));
    // sox takes no input file (-n) and synthesises a mono sine, which vol halves to a peak of 0.5.
    return runTool(QStringLiteral("sox"),
                   {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-c"),
                    QStringLiteral("1"), path, QStringLiteral("synth"), QString::number(seconds),
                    QStringLiteral("sine"), QString::number(hertz), QStringLiteral("vol"),
                    QStringLiteral("0.5")})
               ? path
               : QString();
}
