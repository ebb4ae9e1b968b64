/*
 * Translates stored model ids into the repository and files to fetch. The recognizers look for the
 * same files on disk, so a renamed file has to fit there too.
 */
#include "ModelCatalogue.h"

#include <QHash>

namespace ModelCatalogue {

QString whisperRepository() {
    return QStringLiteral("csukuangfj/sherpa-onnx-whisper");
}

std::optional<CatalogueModel> whisper(const QString& modelId) {
    // The stored ids name the models of another format; each maps to the
    // engine's export of the same Whisper model, int8-quantised for the CPU.
    static const QHash<QString, QString> exports = {
        {"openai_whisper-large-v3-v20240930_turbo_632MB", "turbo"},
        {"distil-whisper_distil-large-v3_turbo_600MB", "distil-large-v3"},
        {"openai_whisper-large-v3-v20240930_626MB", "large-v3"},
        {"whisper-small.en", "small.en"},
        {"whisper-base", "base"},
        {"whisper-tiny", "tiny"},
    };
    const auto name = exports.find(modelId);
    // An unknown id is no error here; downloadWhisperModel turns the empty result into one.
    if (name == exports.end()) {
        return std::nullopt;
    }
    // For "whisper-tiny" this gives csukuangfj/sherpa-onnx-whisper-tiny with
    // tiny-encoder.int8.onnx, tiny-decoder.int8.onnx and tiny-tokens.txt, names that the patterns
    // in loadWhisperFolder match.
    return CatalogueModel{QStringLiteral("csukuangfj/sherpa-onnx-whisper-%1").arg(*name),
                          {{*name + "-encoder.int8.onnx", {}, {}},
                           {*name + "-decoder.int8.onnx", {}, {}},
                           {*name + "-tokens.txt", {}, {}}}};
}

CatalogueModel parakeet() {
    return {QStringLiteral("csukuangfj/sherpa-onnx-nemo-parakeet-tdt-0.6b-v3-int8"),
            {{"encoder.int8.onnx", 652184281, {}},
             {"decoder.int8.onnx", 11845275, {}},
             {"joiner.int8.onnx", 6355277, {}},
             {"tokens.txt", 93939, {}}}};
}

QString parakeetFolderName() {
    // Names the local folder only; changing it makes models already downloaded there go unnoticed.
    return QStringLiteral("parakeet-tdt-0.6b-v3-int8");
}

} // namespace ModelCatalogue
