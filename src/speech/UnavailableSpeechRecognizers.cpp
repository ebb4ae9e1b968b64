/*
 * Supplies the process-wide SpeechRecognizers object in a form where each download, load and
 * create call reports failure. The completion is called directly, on the caller's thread and
 * before the method returns, with one shared error. The two model getters return empty strings.
 */
#include "platform/SpeechRecognizers.h"

namespace {

// Stands in until the on-device engine is built in: every call fails at once.
class UnavailableSpeechRecognizers final : public SpeechRecognizers {
public:
    QString whisperModelRepository() const override { return {}; }
    QString whisperModelFolder() const override { return {}; }

    void downloadWhisperModel(const QString&, const QString&, std::function<void(double)>,
                              std::function<void(Result<QString>)> completion) override {
        // The progress callback is never invoked. A caller must have its own state ready before
        // calling, because the completion runs inside this call.
        completion(unavailable());
    }
    void createWhisperRecognizer(const WhisperRecognizerConfig&,
                                 std::function<void(Result<std::shared_ptr<WhisperRecognizer>>)> completion) override {
        completion(unavailable());
    }
    void downloadParakeetModels(bool, std::function<void(Result<QString>)> completion) override {
        completion(unavailable());
    }
    void loadParakeetModels(const QString&, std::function<void(Result<ParakeetModels>)> completion) override {
        completion(unavailable());
    }
    void createParakeetRecognizer(const ParakeetModels&,
                                  std::function<void(Result<std::shared_ptr<ParakeetRecognizer>>)> completion) override {
        completion(unavailable());
    }

private:
    static Error unavailable() {
        return {"SpeechRecognizers", 1, "On-device speech recognition is not available in this build."};
    }
};

} // namespace

SpeechRecognizers& SpeechRecognizers::shared() {
    // Built on the first call and then shared; C++ guarantees that concurrent first calls
    // construct it once.
    static UnavailableSpeechRecognizers recognizers;
    return recognizers;
}
