/*
 * Stands in for speech recognition by answering each asynchronous call from a script. A call goes
 * to the FakeScript of its kind, which records the argument, picks an answer and passes it to a
 * reply function; that function builds the typed result and completes the caller on a pool thread.
 * A call told never to answer leaves its reply function with the script until the test releases
 * it. Locks cover only the bookkeeping and are released before replies or makers run, so these may
 * call back into the fakes. Set the public fields before the calls that read them, as no lock
 * guards them.
 */
#include "FakeSpeechRecognizers.h"

#include "platform/MainThread.h"
#include "platform/ThreadPool.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <optional>

namespace {

// Answers arrive on a pool thread, as a recognizer in another process would answer.
void later(std::chrono::milliseconds delay, std::function<void()> call) {
    // Even an answer without delay goes through the pool, so a completion does not run inside the
    // call that asked for it.
    if (delay.count() <= 0)
        return ThreadPool::runUtility(std::move(call));
    // A timer needs an event loop, which a pool thread may not have, so the wait is spent on the
    // main thread. A delayed answer therefore comes only while the main thread runs its event
    // loop.
    MainThread::post([delay, call = std::move(call)] {
        QTimer::singleShot(delay, QCoreApplication::instance(), [call] { ThreadPool::runUtility(call); });
    });
}

Error failure(const FakeAnswer& answer) {
    return Error{QStringLiteral("FakeSpeechRecognizers"), 1, answer.failure};
}

// Replies to `completion` with the answer's failure, or with the value `make` builds from it.
template <class T>
std::function<void(const FakeAnswer&)> replier(std::function<void(Result<T>)> completion,
                                               std::function<T(const FakeAnswer&)> make) {
    // The conversion `make` runs on the pool thread, just before the completion, and is skipped
    // for a failure. Side effects placed in it, such as download progress, thus come before the
    // success and do not come at all with a failure.
    return [completion = std::move(completion), make = std::move(make)](const FakeAnswer& answer) {
        later(answer.delay, [completion, make, answer] {
            if (answer.kind == FakeAnswer::Kind::fail)
                completion(failure(answer));
            else
                completion(make(answer));
        });
    };
}

} // namespace

FakeAnswer FakeAnswer::success(const QString& text, std::chrono::milliseconds delay) {
    FakeAnswer answer;
    answer.text = text;
    answer.delay = delay;
    return answer;
}

FakeAnswer FakeAnswer::whisper(const QList<QStringList>& results) {
    FakeAnswer answer;
    answer.whisperResults = results;
    return answer;
}

FakeAnswer FakeAnswer::failed(const QString& description, std::chrono::milliseconds delay) {
    FakeAnswer answer;
    answer.kind = Kind::fail;
    answer.failure = description;
    answer.delay = delay;
    return answer;
}

FakeAnswer FakeAnswer::never() {
    FakeAnswer answer;
    answer.kind = Kind::never;
    return answer;
}

void FakeScript::script(const FakeAnswer& answer) {
    std::lock_guard lock(m_mutex);
    m_queue.append(answer);
}

// Unlike a queued answer, this one is not used up: the file gets it on every call, and the queue
// stays untouched.
void FakeScript::scriptFile(const QString& fileName, const FakeAnswer& answer) {
    std::lock_guard lock(m_mutex);
    m_byFile.insert(fileName, answer);
}

// Wraps the fixed answer in a maker, so the script has one kind of fallback to deal with.
void FakeScript::setFallback(const FakeAnswer& answer) {
    setFallback([answer](const QString&) { return answer; });
}

void FakeScript::setFallback(AnswerMaker maker) {
    std::lock_guard lock(m_mutex);
    m_fallback = std::move(maker);
}

void FakeScript::answerWaiting(const FakeAnswer& answer) {
    // The list is taken out under the lock and answered outside it. Calls that start waiting
    // meanwhile land in the emptied list and stay for the next answerWaiting().
    QList<std::function<void(const FakeAnswer&)>> waiting;
    {
        std::lock_guard lock(m_mutex);
        waiting.swap(m_waiting);
    }
    for (const auto& reply : waiting)
        reply(answer);
}

int FakeScript::waitingCount() const {
    std::lock_guard lock(m_mutex);
    return int(m_waiting.size());
}

QStringList FakeScript::calls() const {
    std::lock_guard lock(m_mutex);
    return m_calls;
}

// The first match wins: file name, queue, fallback, and with none of these a success with empty
// text. For "/tmp/a.wav" the name looked up is "a.wav", so the folder does not matter.
void FakeScript::respond(const QString& argument, std::function<void(const FakeAnswer&)> reply) {
    std::optional<FakeAnswer> scripted;
    AnswerMaker fallback;
    {
        // Recording and choosing share one lock, so with calls from several threads the queue is
        // used up in the order calls() shows.
        std::lock_guard lock(m_mutex);
        m_calls.append(argument);
        const QString fileName = QFileInfo(argument).fileName();
        if (m_byFile.contains(fileName))
            scripted = m_byFile.value(fileName);
        else if (!m_queue.isEmpty())
            scripted = m_queue.takeFirst();
        else
            fallback = m_fallback;
    }
    // The maker runs unlocked: it may take a lock of the test's own.
    const FakeAnswer answer = scripted ? *scripted : fallback ? fallback(argument) : FakeAnswer{};
    // The call was recorded under an earlier lock, so calls() can show it a moment before it waits
    // here. A test with calls on other threads should watch waitingCount() before it uses
    // answerWaiting().
    if (answer.kind == FakeAnswer::Kind::never) {
        std::lock_guard lock(m_mutex);
        m_waiting.append(std::move(reply));
        return;
    }
    reply(answer);
}

void FakeWhisperRecognizer::transcribe(const QString& audioPath, const WhisperDecodingOptions&,
                                       std::function<void(Result<QList<WhisperTranscription>>)> completion) {
    answers.respond(audioPath,
                    replier<QList<WhisperTranscription>>(std::move(completion), [](const FakeAnswer& answer) {
                        // Each inner list becomes one result: {{"a", "b"}, {"c"}} gives two, the
                        // first with two segments. Without any lists, the plain text becomes a
                        // single result with one segment.
                        QList<WhisperTranscription> results;
                        if (answer.whisperResults.isEmpty())
                            results.append(WhisperTranscription{QStringList{answer.text}});
                        for (const auto& segments : answer.whisperResults)
                            results.append(WhisperTranscription{segments});
                        return results;
                    }));
}

QList<ParakeetAudioSource> FakeParakeetRecognizer::sources() const {
    std::lock_guard lock(m_mutex);
    return m_sources;
}

void FakeParakeetRecognizer::transcribe(const QString& audioPath, ParakeetAudioSource source,
                                        std::function<void(Result<QString>)> completion) {
    {
        // Recorded before the answer is arranged, so the source is already there when the
        // completion runs.
        std::lock_guard lock(m_mutex);
        m_sources.append(source);
    }
    answers.respond(audioPath, replier<QString>(std::move(completion),
                                                [](const FakeAnswer& answer) { return answer.text; }));
}

// A Parakeet download has no folder of its own to fall back on, as a Whisper download does, so
// without this an unscripted one would succeed with an empty path.
FakeSpeechRecognizers::FakeSpeechRecognizers() {
    parakeetDownloads.setFallback(FakeAnswer::success(QStringLiteral("/fake/parakeet-v3")));
}

// Replaces what is left of an earlier list; it does not add to it.
void FakeSpeechRecognizers::nextWhisperRecognizers(
    QList<std::shared_ptr<FakeWhisperRecognizer>> recognizers) {
    std::lock_guard lock(m_mutex);
    m_nextWhisper = std::move(recognizers);
}

QList<WhisperRecognizerConfig> FakeSpeechRecognizers::whisperConfigs() const {
    std::lock_guard lock(m_mutex);
    return m_whisperConfigs;
}

QList<FakeSpeechRecognizers::WhisperDownload> FakeSpeechRecognizers::whisperDownloadRequests() const {
    std::lock_guard lock(m_mutex);
    return m_whisperDownloads;
}

bool FakeSpeechRecognizers::makeModel(const QString& folder, const QByteArray& content) {
    QFile marker(QDir(folder).filePath(QStringLiteral("AudioEncoder.mlmodelc/weights.bin")));
    // The order matters: the marker can be opened only once its folder exists. An existing marker
    // is overwritten, and false means that the folder, the opening or the full write failed.
    return QDir().mkpath(QDir(folder).filePath(QStringLiteral("AudioEncoder.mlmodelc"))) &&
           marker.open(QIODevice::WriteOnly) && marker.write(content) == content.size();
}

void FakeSpeechRecognizers::downloadWhisperModel(const QString& variant, const QString& repository,
                                                 std::function<void(double)> progress,
                                                 std::function<void(Result<QString>)> completion) {
    {
        // Copies of both callbacks are kept before the completion is moved into the reply below,
        // so a test can still drive the download by hand.
        std::lock_guard lock(m_mutex);
        m_whisperDownloads.append({variant, repository, progress, completion});
    }
    // Folder and steps are copied now, on the calling thread, so the later answer does not read
    // fields that the test may be changing.
    const QString folder = QDir(modelFolder).filePath(variant);
    const QList<double> steps = whisperDownloadProgress;
    whisperDownloads.respond(
        variant, replier<QString>(std::move(completion), [folder, steps, progress](const FakeAnswer& answer) {
            // All steps are reported in a row right before the success. An empty answer text
            // selects the variant's own folder, so with modelFolder "/m" and variant "tiny" the
            // result is "/m/tiny".
            for (const double step : steps)
                progress(step);
            return answer.text.isEmpty() ? folder : answer.text;
        }));
}

void FakeSpeechRecognizers::createWhisperRecognizer(
    const WhisperRecognizerConfig& config,
    std::function<void(Result<std::shared_ptr<WhisperRecognizer>>)> completion) {
    // The instance is settled at the time of the call, so changing `whisper` later does not affect
    // a creation that is still waiting.
    std::shared_ptr<WhisperRecognizer> instance = whisper;
    {
        std::lock_guard lock(m_mutex);
        m_whisperConfigs.append(config);
        if (!m_nextWhisper.isEmpty())
            instance = m_nextWhisper.takeFirst();
    }
    // A folder takes precedence over a model id, and the prefix lets a test tell them apart in
    // calls(). For "folder:/m/tiny", scriptFile() still matches on "tiny".
    const QString argument = config.modelFolder ? QStringLiteral("folder:") + *config.modelFolder
                                                : config.model.value_or(QString());
    whisperCreations.respond(argument,
                             replier<std::shared_ptr<WhisperRecognizer>>(
                                 std::move(completion), [instance](const FakeAnswer&) { return instance; }));
}

// The force flag is ignored and not recorded; every call shows up as "v3".
void FakeSpeechRecognizers::downloadParakeetModels(bool, std::function<void(Result<QString>)> completion) {
    parakeetDownloads.respond(
        QStringLiteral("v3"),
        replier<QString>(std::move(completion), [](const FakeAnswer& answer) { return answer.text; }));
}

void FakeSpeechRecognizers::loadParakeetModels(const QString& folder,
                                               std::function<void(Result<ParakeetModels>)> completion) {
    // The folder travels on inside the models, so the argument recorded here appears again when a
    // recognizer is created from them.
    parakeetLoads.respond(folder, replier<ParakeetModels>(std::move(completion), [folder](const FakeAnswer&) {
                              return ParakeetModels{folder};
                          }));
}

void FakeSpeechRecognizers::createParakeetRecognizer(
    const ParakeetModels& models,
    std::function<void(Result<std::shared_ptr<ParakeetRecognizer>>)> completion) {
    std::shared_ptr<ParakeetRecognizer> instance = parakeet;
    parakeetCreations.respond(models.folder,
                              replier<std::shared_ptr<ParakeetRecognizer>>(
                                  std::move(completion), [instance](const FakeAnswer&) { return instance; }));
}
