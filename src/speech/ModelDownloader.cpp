/*
 * Carries each request over to the downloader's own thread, where it joins the run already filling
 * that folder or starts a new one. The runs are children of this object, and that child list is
 * the record of what is in progress. It is searched and added to on one thread, so it needs no
 * lock.
 */
#include "ModelDownloader.h"

#include "ModelDownload.h"

#include <QNetworkAccessManager>

ModelDownloader::ModelDownloader(ModelDownloadOptions options)
    : m_options(std::move(options)), m_network(new QNetworkAccessManager(this)) {}

void ModelDownloader::download(CatalogueModel model, QString folder, QString marker,
                               std::function<void(double)> progress,
                               std::function<void(Result<QString>)> completion) {
    QMetaObject::invokeMethod(
        this,
        [this, model = std::move(model), folder = std::move(folder), marker = std::move(marker),
         progress = std::move(progress), completion = std::move(completion)]() mutable {
            for (auto* running : findChildren<ModelDownload*>(Qt::FindDirectChildrenOnly)) {
                // Paths are compared as plain text, so two spellings of one folder count as two. A
                // request that joins brings only its callbacks: its own model and marker are
                // dropped.
                if (running->folder() == folder) {
                    running->join(std::move(progress), std::move(completion));
                    return;
                }
            }
            auto* run = new ModelDownload(m_network, m_options, std::move(model), std::move(folder),
                                          std::move(marker), std::move(progress), std::move(completion));
            run->setParent(this);
            run->start();
        },
        Qt::QueuedConnection);
}
