#include "ScriptedSpeechRecognizers.h"

#include "platform/ThreadPool.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

Error unavailable() {
    return Error{QStringLiteral("ScriptedSpeechRecognizers"), 1, QStringLiteral("No Whisper here")};
}

template <class Prefix> class ScriptedParakeet : public ParakeetRecognizer {
public:
    explicit ScriptedParakeet(std::shared_ptr<Prefix> prefix) : m_prefix(std::move(prefix)) {}
    void transcribe(const QString& audioPath, ParakeetAudioSource,
                    std::function<void(Result<QString>)> completion) override {
        ThreadPool::runUtility([prefix = m_prefix, audioPath, completion] {
            QString text;
            {
                std::lock_guard lock(prefix->mutex);
                text = prefix->text;
            }
            completion(text + ScriptedSpeechRecognizers::sentenceFor(audioPath));
        });
    }

private:
    std::shared_ptr<Prefix> m_prefix;
};

} // namespace

QString ScriptedSpeechRecognizers::sentenceFor(const QString& audioPath) {
    static const QRegularExpression number(QStringLiteral("_(\\d+)"));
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
    completion(std::shared_ptr<ParakeetRecognizer>(std::make_shared<ScriptedParakeet<Prefix>>(m_prefix)));
}

void ScriptedSpeechRecognizers::setPrefix(const QString& prefix) {
    std::lock_guard lock(m_prefix->mutex);
    m_prefix->text = prefix;
}
