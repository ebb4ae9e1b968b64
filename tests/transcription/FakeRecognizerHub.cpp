/*
 * Keeps Whisper model downloads open for the test to answer and refuses all other recognizer work
 * at once with one shared error. A model folder can also be laid out on disk without any download.
 */
#include "FakeRecognizerHub.h"

#include <QDir>
#include <QFile>

namespace {

Error unavailable() {
    return {QStringLiteral("FakeRecognizerHub"), 1, QStringLiteral("No recognizer in this test")};
}

} // namespace

void FakeRecognizerHub::downloadWhisperModel(const QString& variant, const QString& repository,
                                             std::function<void(double)> progress,
                                             std::function<void(Result<QString>)> completion) {
    // Neither callback runs here. Both wait in the list, so a request stays pending until the test
    // calls its completion.
    downloads.append({variant, repository, std::move(progress), std::move(completion)});
}

void FakeRecognizerHub::createWhisperRecognizer(
    const WhisperRecognizerConfig&,
    std::function<void(Result<std::shared_ptr<WhisperRecognizer>>)> completion) {
    // The refusal arrives before this call returns, so the caller must be ready for its completion
    // to run inside its own request.
    completion(unavailable());
}

void FakeRecognizerHub::downloadParakeetModels(bool, std::function<void(Result<QString>)> completion) {
    completion(unavailable());
}

void FakeRecognizerHub::loadParakeetModels(const QString&,
                                           std::function<void(Result<ParakeetModels>)> completion) {
    completion(unavailable());
}

void FakeRecognizerHub::createParakeetRecognizer(
    const ParakeetModels&, std::function<void(Result<std::shared_ptr<ParakeetRecognizer>>)> completion) {
    completion(unavailable());
}

bool FakeRecognizerHub::makeModel(const QString& folder, const QByteArray& content) {
    QFile marker(QDir(folder).filePath(QStringLiteral("AudioEncoder.mlmodelc/weights.bin")));
    // The folder is made before the marker is opened, as opening would fail without it; an
    // existing marker is overwritten.
    return QDir().mkpath(QDir(folder).filePath(QStringLiteral("AudioEncoder.mlmodelc"))) &&
           marker.open(QIODevice::WriteOnly) && marker.write(content) == content.size();
}
