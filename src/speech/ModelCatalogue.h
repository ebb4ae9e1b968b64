#pragma once

#include <QList>
#include <QString>

#include <optional>

// One file of a model on the model hub. Size and checksum are checked after the
// download; where they are not given here, those the hub announces are.
struct ModelFile {
    QString name;
    std::optional<qint64> size;
    QByteArray sha256; // lower-case hex, empty when unknown
};

// A model as the hub holds it: its repository (owner/name) and files.
struct CatalogueModel {
    QString repository;
    QList<ModelFile> files;
};

// The models the app can download, by the ids the settings store.
namespace ModelCatalogue {

// Whisper models live under Documents/huggingface/models/<this>/<model id>/.
QString whisperRepository();
std::optional<CatalogueModel> whisper(const QString& modelId);

// Parakeet TDT 0.6b v3, int8.
CatalogueModel parakeet();
QString parakeetFolderName();

} // namespace ModelCatalogue
