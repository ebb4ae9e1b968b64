/*
 * Drives the bounded waits directly, on a raw pa_context that the connecting tests create on the
 * owner's main loop. The owner supplies the loop, its lock and the timeout. Those tests take the
 * lock, connect, wait and then release their context; the state callback signals the loop so that
 * a sleeping wait can look at its condition again.
 */
#include "platform/PulseAudioContext.h"
#include "platform/PulseAudioWait.h"
#include "support/AudioHarness.h"

#include <QLocalServer>
#include <QTemporaryDir>
#include <QTest>

#include <pulse/pulseaudio.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// A context of its own on `loop`, connecting to PULSE_SERVER; the caller holds the lock.
pa_context* connectOn(pa_threaded_mainloop* loop) {
    pa_context* context = pa_context_new(pa_threaded_mainloop_get_api(loop), "tst_PulseAudioWait");
    // Wakes a thread blocked on the loop at each state change; without it a waiter would not learn
    // that the context became ready or failed. The 0 means the signal does not wait to be
    // accepted.
    pa_context_set_state_callback(
        context, [](pa_context*, void* loop) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0); },
        loop);
    // A null server name leaves the choice to PULSE_SERVER, and NOAUTOSPAWN keeps libpulse from
    // starting a daemon of its own, which the missing-server test depends on.
    pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
    return context;
}

bool isReady(pa_context* context) {
    return pa_context_get_state(context) == PA_CONTEXT_READY;
}

// Points PULSE_SERVER elsewhere for one test.
class PulseServerVariable {
public:
    // Reads the old value before the body overwrites it; the destructor puts it back even when a
    // failing check returns early.
    explicit PulseServerVariable(const QByteArray& address) : m_previous(qgetenv("PULSE_SERVER")) {
        qputenv("PULSE_SERVER", address);
    }
    ~PulseServerVariable() { qputenv("PULSE_SERVER", m_previous); }

private:
    QByteArray m_previous;
};

} // namespace

// The bounded waits on the sound server's loop, against a private daemon, a
// server that never answers and one that is not there.
class tst_PulseAudioWait : public QObject {
    Q_OBJECT
private slots:
    void waitEndsWhenTheServerAnswers() {
        AudioHarness audio(AudioHarness::Devices::none);
        QVERIFY(audio.isReady());
        PulseAudioContext owner(QStringLiteral("tst_PulseAudioWait"), 10s);
        const PulseAudioWait wait(owner.mainloop(), owner.timeout());
        // libpulse requires this lock for calls made from outside the loop's own thread. Declared
        // after owner, it is released before owner is destroyed.
        PulseAudioContext::Lock lock(owner);
        pa_context* context = connectOn(owner.mainloop());
        const auto connected = wait.until(context, [context] { return isReady(context); }, "Connecting");
        QVERIFY2(connected, qPrintable(connected ? QString() : connected.error().description));
        QString server;
        // The request writes through &server when its reply comes, so the local has to stay alive
        // until the wait ends.
        auto answered = wait.forOperation(
            context, pa_context_get_server_info(
                         context,
                         [](pa_context*, const pa_server_info* info, void* name) {
                             // libpulse passes a null info when the request fails; the name then
                             // stays empty.
                             if (info)
                                 *static_cast<QString*>(name) = QString::fromUtf8(info->server_name);
                         },
                         &server));
        QVERIFY2(answered, qPrintable(answered ? QString() : answered.error().description));
        QVERIFY(!server.isEmpty());
        pa_context_disconnect(context);
        pa_context_unref(context);
    }

    void conditionAlreadyMetNeedsNoServer() {
        PulseAudioContext owner(QStringLiteral("tst_PulseAudioWait"), 10s);
        const PulseAudioWait wait(owner.mainloop(), owner.timeout());
        // Passes a null context and takes no lock: a condition that already holds must succeed
        // without either.
        QVERIFY(wait.until(nullptr, [] { return true; }, "Nothing to wait for"));
    }

    void missingServerFailsWithItsReason() {
        QTemporaryDir folder;
        const PulseServerVariable address("unix:" + folder.filePath("nobody-listens").toUtf8());
        PulseAudioContext owner(QStringLiteral("tst_PulseAudioWait"), 10s);
        const PulseAudioWait wait(owner.mainloop(), owner.timeout());
        PulseAudioContext::Lock lock(owner);
        pa_context* context = connectOn(owner.mainloop());
        const auto connected = wait.until(context, [context] { return isReady(context); }, "Connecting");
        QVERIFY(!connected);
        QVERIFY2(connected.error().description.startsWith("Connecting: "), qPrintable(connected.error().description));
        // The failure must come from the failed connection and not from the 10 s limit, so the
        // code has to differ from a timeout.
        QVERIFY(connected.error().code != PA_ERR_TIMEOUT);
        // A refused request names that, not a wait.
        const auto refused = wait.forOperation(context, nullptr);
        // libpulse returns a null operation when it cannot issue a request; the nullptr above
        // plays that part on the failed context.
        QVERIFY(!refused);
        QVERIFY(refused.error().description.startsWith("The sound server refused the request: "));
        pa_context_unref(context);
    }

    void silentServerEndsAtTheDeadline() {
        // The kernel completes the connection from the listen backlog; nobody ever answers.
        QTemporaryDir folder;
        QLocalServer silent;
        QVERIFY(silent.listen(folder.filePath("native")));
        const PulseServerVariable address(("unix:" + silent.fullServerName()).toUtf8());
        PulseAudioContext owner(QStringLiteral("tst_PulseAudioWait"), 300ms);
        const PulseAudioWait wait(owner.mainloop(), owner.timeout());
        PulseAudioContext::Lock lock(owner);
        pa_context* context = connectOn(owner.mainloop());
        const auto connected = wait.until(context, [context] { return isReady(context); }, "Connecting");
        QVERIFY(!connected);
        QCOMPARE(connected.error().code, int(PA_ERR_TIMEOUT));
        // The 300 ms limit is printed as 0.3 s, after the label given to until().
        QCOMPARE(connected.error().description, QStringLiteral("Connecting: the sound server did not answer within 0.3 s"));
        // This context is still trying to connect, so it is disconnected before its reference is
        // dropped.
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
};

QTEST_GUILESS_MAIN(tst_PulseAudioWait)
#include "tst_PulseAudioWait.moc"
