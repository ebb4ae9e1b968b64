/*
 * Loads one model through the sherpa-onnx C API and turns samples into texts, with detected
 * failures returned as JSON answers. A successful load has to come first; it leaves the recognizer
 * and its settings in members. Transcribe then decodes transducer audio in one piece, while
 * Whisper audio goes window by window after the recognizer has been switched to the requested
 * language and task. That setting carries over from one request to the next, so calls must not
 * overlap.
 */
#include "SpeechEngine.h"

#include "SherpaOnnxApi.h"
#include "speech/WhisperLanguages.h"
#include "speech/WhisperWindows.h"
#include "speech/WorkerProtocol.h"

#include <QJsonArray>
#include <QThread>

#include <cstring>
#include <exception>

namespace {

QJsonObject failure(const QString& message) {
    return {{"ok", false}, {"error", message}};
}

SherpaOnnxOfflineRecognizerConfig emptyConfig() {
    SherpaOnnxOfflineRecognizerConfig config;
    // Members that are not filled in later, the opaque block included, become null or zero instead
    // of indeterminate.
    std::memset(&config, 0, sizeof config);
    return config;
}

} // namespace

SpeechEngine::~SpeechEngine() {
    // The destructor body runs before the members are destroyed, so the strings outlive the
    // recognizer.
    SherpaOnnxDestroyOfflineRecognizer(m_recognizer);
}

QJsonObject SpeechEngine::load(const QJsonObject& request) {
    // One engine holds one model for its lifetime. A failed load leaves the pointer null, so
    // another load may follow.
    if (m_recognizer != nullptr) {
        return failure(QStringLiteral("A model is already loaded."));
    }
    // Any family other than "whisper" takes the transducer path below.
    m_whisper = request.value("family").toString() == QLatin1String("whisper");
    // The paths stay in members because setWhisperTask builds a second configuration from them. A
    // key missing from the request reads as an empty string here.
    m_encoder = request.value("encoder").toString().toUtf8();
    m_decoder = request.value("decoder").toString().toUtf8();
    m_joiner = request.value("joiner").toString().toUtf8();
    m_tokens = request.value("tokens").toString().toUtf8();
    // These must equal what the configuration below passes on, since setWhisperTask compares
    // against them to decide whether anything changed.
    m_language = "";
    m_task = "transcribe";

    auto config = emptyConfig();
    config.model_config.tokens = m_tokens.constData();
    // Between 1 and 4 threads: 2 cores give 2, 16 cores give 4.
    config.model_config.num_threads = qBound(1, QThread::idealThreadCount(), 4);
    config.model_config.provider = "cpu";
    config.decoding_method = "greedy_search";
    if (m_whisper) {
        config.model_config.whisper.encoder = m_encoder.constData();
        config.model_config.whisper.decoder = m_decoder.constData();
        config.model_config.whisper.language = m_language.constData();
        config.model_config.whisper.task = m_task.constData();
    } else {
        config.model_config.transducer.encoder = m_encoder.constData();
        config.model_config.transducer.decoder = m_decoder.constData();
        config.model_config.transducer.joiner = m_joiner.constData();
        config.model_config.model_type = "nemo_transducer";
    }
    try {
        // Failure can show up as an exception or as a null pointer, and both become an ordinary
        // error answer.
        m_recognizer = SherpaOnnxCreateOfflineRecognizer(&config);
    } catch (const std::exception& exception) {
        return failure(
            QStringLiteral("The model could not be loaded: %1").arg(QString::fromUtf8(exception.what())));
    }
    if (m_recognizer == nullptr) {
        return failure(
            QStringLiteral("The model could not be loaded: a file is missing or the settings are invalid."));
    }
    return {{"ok", true}, {"version", QString::fromUtf8(SherpaOnnxGetVersionStr())}};
}

QJsonObject SpeechEngine::transcribe(const QJsonObject& request, const std::vector<float>& samples) {
    if (m_recognizer == nullptr) {
        return failure(QStringLiteral("No model is loaded."));
    }
    // Under 80 samples the engine crashes on Whisper input; the app never sends that little.
    if (samples.size() < WorkerProtocol::sampleRate / 10) {
        // The limit is 16000 / 10 = 1600 samples, a tenth of a second; exactly 1600 are accepted.
        return failure(QStringLiteral("The audio is too short to transcribe."));
    }
    QJsonArray texts;
    if (!m_whisper) {
        texts.append(decode(samples.data(), static_cast<qsizetype>(samples.size())));
        return {{"ok", true}, {"texts", texts}};
    }
    const QString language = request.value("language").toString();
    if (!language.isEmpty() && !WhisperLanguages::contains(language)) {
        return failure(QStringLiteral("Whisper does not know the language \"%1\".").arg(language));
    }
    // Anything but "translate", a missing value included, means "transcribe".
    const QByteArray task =
        request.value("task").toString() == QLatin1String("translate") ? "translate" : "transcribe";
    // Done before the loop so that all windows are decoded with the same language and task.
    setWhisperTask(language.toUtf8(), task);
    for (const auto& [first, count] : WhisperWindows::split(static_cast<qsizetype>(samples.size()))) {
        // 30 s are 480,000 samples, which split into two windows of 240,000 and so give two texts.
        texts.append(decode(samples.data() + first, count));
    }
    return {{"ok", true}, {"texts", texts}};
}

QString SpeechEngine::decode(const float* samples, qsizetype count) const {
    // Each call uses a fresh stream, so no audio carries over from an earlier window.
    const auto* stream = SherpaOnnxCreateOfflineStream(m_recognizer);
    SherpaOnnxAcceptWaveformOffline(stream, WorkerProtocol::sampleRate, samples, static_cast<int32_t>(count));
    SherpaOnnxDecodeOfflineStream(m_recognizer, stream);
    const auto* result = SherpaOnnxGetOfflineStreamResult(stream);
    // The text is copied into a QString before the result that owns it is destroyed.
    const QString text =
        result != nullptr && result->text != nullptr ? QString::fromUtf8(result->text) : QString();
    SherpaOnnxDestroyOfflineRecognizerResult(result);
    SherpaOnnxDestroyOfflineStream(stream);
    return text.trimmed();
}

void SpeechEngine::setWhisperTask(const QByteArray& language, const QByteArray& task) {
    if (language == m_language && task == m_task) {
        return;
    }
    m_language = language;
    m_task = task;
    // Only the Whisper part of the configuration is taken over here.
    auto config = emptyConfig();
    // The pointers are taken after the assignments above, because assigning a QByteArray can
    // replace its buffer.
    config.model_config.whisper.encoder = m_encoder.constData();
    config.model_config.whisper.decoder = m_decoder.constData();
    config.model_config.whisper.language = m_language.constData();
    config.model_config.whisper.task = m_task.constData();
    config.model_config.tokens = m_tokens.constData();
    config.decoding_method = "greedy_search";
    SherpaOnnxOfflineRecognizerSetConfig(m_recognizer, &config);
}
