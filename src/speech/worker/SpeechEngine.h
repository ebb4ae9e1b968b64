#pragma once

#include <QByteArray>
#include <QJsonObject>

#include <vector>

struct SherpaOnnxOfflineRecognizer;

// The worker's one recognizer: loads a Whisper or NeMo transducer model and
// decodes 16 kHz mono samples with it. Answers are protocol headers:
// {"ok": true, "texts": [...]} or {"ok": false, "error": "..."}.
class SpeechEngine {
public:
    SpeechEngine() = default;
    ~SpeechEngine();
    SpeechEngine(const SpeechEngine&) = delete;
    SpeechEngine& operator=(const SpeechEngine&) = delete;

    // {"op": "load", "family": "whisper" | "transducer", "encoder", "decoder",
    //  "joiner", "tokens"}
    QJsonObject load(const QJsonObject& request);
    // {"op": "transcribe", "language": code or "", "task": "transcribe" | "translate"}
    // with the samples; Whisper audio is decoded window by window, one text each.
    QJsonObject transcribe(const QJsonObject& request, const std::vector<float>& samples);

private:
    QString decode(const float* samples, qsizetype count) const;
    void setWhisperTask(const QByteArray& language, const QByteArray& task);

    const SherpaOnnxOfflineRecognizer* m_recognizer = nullptr;
    bool m_whisper = false;
    // The configuration's strings point into these.
    QByteArray m_encoder, m_decoder, m_joiner, m_tokens, m_language, m_task;
};
