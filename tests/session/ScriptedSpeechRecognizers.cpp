/*
 * Stands in for speech recognition with answers worked out from the audio file's name. Whisper
 * requests fail on the spot, while the Parakeet steps succeed on the spot and end in a recognizer
 * that shares one script with the factory. A test changes the prefix or delay through the factory,
 * and the recognizer picks both up at its next transcription.
 */
#include "ScriptedSpeechRecognizers.h"

#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QTimer>

#include <QFileInfo>
#include <QRegularExpression>

namespace {

Error unavailable() {
    return Error{QStringLiteral("ScriptedSpeechRecognizers"), 1, QStringLiteral("No Whisper here")};
}

class ScriptedParakeet : public ParakeetRecognizer {
public:
    explicit ScriptedParakeet(std::shared_ptr<ScriptedSpeechRecognizers::Script> script)
        : m_script(std::move(script)) {}
    void transcribe(const QString& audioPath, ParakeetAudioSource,
                    std::function<void(Result<QString>)> completion) override {
        QString text;
        int delay = 0;
        {
            // Both values are copied under the lock, which is released before anything is posted.
            // An answer already under way therefore keeps its prefix and delay when the test
            // changes them.
            std::lock_guard lock(m_script->mutex);
            text = m_script->prefix + ScriptedSpeechRecognizers::sentenceFor(audioPath);
            delay = m_script->delayMs;
        }
        // The timer is started from the main thread, whose event loop fires it, so even a delay of
        // 0 answers after transcribe() has returned.
        MainThread::post([text, delay, completion] {
            QTimer::singleShot(delay, QCoreApplication::instance(), [text, completion] { completion(text); });
        });
    }

private:
    // Shared ownership keeps the script alive for a recognizer that outlasts its factory.
    std::shared_ptr<ScriptedSpeechRecognizers::Script> m_script;
};

} // namespace

QString ScriptedSpeechRecognizers::sentenceFor(const QString& audioPath) {
    // Takes the first run of digits after an underscore: mic_12_3.wav gives 12. Without a match
    // the captured text is empty and the sentence ends after its trailing space.
    static const QRegularExpression number(QStringLiteral("_(\\d+)"));
    // Only the file name is searched, so digits in a folder name cannot be taken for the chunk.
    const QString name = QFileInfo(audioPath).fileName();
    const QString chunk = number.match(name).captured(1);
    if (name.startsWith(QLatin1String("eager_")))
        return QStringLiteral("Speaker is saying ") + chunk;
    if (name.startsWith(QLatin1String("mic_")))
        return QStringLiteral("I said ") + chunk;
    return QStringLiteral("Speaker said ") + chunk;
}

void ScriptedSpeechRecognizers::downloadWhisperModel(const QString&, const QString&,
                                                     std::function<void(double)>,
                                                     std::function<void(Result<QString>)> completion) {
    completion(unavailable());
}

void ScriptedSpeechRecognizers::createWhisperRecognizer(
    const WhisperRecognizerConfig&,
    std::function<void(Result<std::shared_ptr<WhisperRecognizer>>)> completion) {
    completion(unavailable());
}

void ScriptedSpeechRecognizers::downloadParakeetModels(bool,
                                                       std::function<void(Result<QString>)> completion) {
    completion(m_modelFolder);
}

void ScriptedSpeechRecognizers::loadParakeetModels(const QString& folder,
                                                   std::function<void(Result<ParakeetModels>)> completion) {
    completion(ParakeetModels{folder});
}

void ScriptedSpeechRecognizers::createParakeetRecognizer(
    const ParakeetModels&, std::function<void(Result<std::shared_ptr<ParakeetRecognizer>>)> completion) {
    completion(std::shared_ptr<ParakeetRecognizer>(std::make_shared<ScriptedParakeet>(m_script)));
}

void ScriptedSpeechRecognizers::setPrefix(const QString& prefix) {
    std::lock_guard lock(m_script->mutex);
    m_script->prefix = prefix;
}

void ScriptedSpeechRecognizers::setDelay(int milliseconds) {
    std::lock_guard lock(m_script->mutex);
    m_script->delayMs = milliseconds;
}
