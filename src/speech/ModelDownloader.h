#pragma once

#include "ModelCatalogue.h"
#include "platform/Error.h"

#include <QObject>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;

struct ModelDownloadOptions {
    // Files are fetched from <hub>/<repository>/resolve/main/<file>.
    QUrl hub;
    int connectTimeoutMs = 30 * 1000;
    // No byte for this long ends the attempt; the download resumes where it was.
    int stallTimeoutMs = 60 * 1000;
    // Tries per size request and per file when the network fails or stalls.
    int attempts = 3;
};

// Downloads models file by file into a folder: each file goes to "<name>.part",
// resumes only on a 206 answer that matches, is checked and then renamed into
// place. The check: the size the catalogue gives, or else the hub announces
// (never the bytes that happened to arrive: an answer that ends short of its
// announced length is an interrupted one and is resumed), and the SHA-256 the
// catalogue gives, or else the hub names for its large files. A resumed file
// that fails its check is fetched once more from the start. A file already in
// place is kept when its size is the expected one. When every file is there,
// `marker` (if not empty) is written last, so a half-done model never looks
// present. A part is kept for resumption after a network failure or stall and
// removed after any other failure. A request for a folder that is being
// downloaded joins that download. Lives on the speech engine thread;
// `download` may be called from any thread, and its progress and completion
// come on that thread.
class ModelDownloader : public QObject {
    Q_OBJECT
public:
    explicit ModelDownloader(ModelDownloadOptions options);

    // Progress is the fraction of all bytes of the model, only ever growing; it
    // reaches 1.0 just before a successful completion, which yields `folder`.
    void download(CatalogueModel model, QString folder, QString marker, std::function<void(double)> progress,
                  std::function<void(Result<QString>)> completion);

private:
    ModelDownloadOptions m_options;
    QNetworkAccessManager* m_network;
};
