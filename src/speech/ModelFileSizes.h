#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class ModelFolder;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;
struct CatalogueModel;
struct ModelDownloadOptions;

// What a model's files will be before any is fetched: the size and SHA-256 of
// each, the catalogue's when it gives them, else what the hub announces to a
// HEAD request. The hub's own answer comes first; its redirect to the file
// store is followed only when that answer names no size. A file already in
// place of another size is removed as a leftover. A request that fails on the
// network or gets no answer in time is made again as the options say. The
// options, model and folder are the owner's and outlive this. Lives on the
// network access manager's thread.
class ModelFileSizes : public QObject {
    Q_OBJECT
public:
    struct Announced {
        QList<qint64> sizes;
        QList<QByteArray> hashes; // lower-case hex; empty when none is known
    };

    ModelFileSizes(QNetworkAccessManager* network, const ModelDownloadOptions& options,
                   const CatalogueModel& model, const ModelFolder& folder, QObject* parent = nullptr);

    // `done` is called once, unless this is destroyed first.
    void learn(std::function<void(Result<Announced>)> done);

private:
    void ask(qsizetype index, bool followRedirects = false);
    void answered(qsizetype index, bool followRedirects);
    void retryOrFail(const Error& error, qsizetype index, bool followRedirects);
    void finish(const Result<Announced>& result);

    QNetworkAccessManager* m_network;
    const ModelDownloadOptions& m_options;
    const CatalogueModel& m_model;
    const ModelFolder& m_folder;
    std::function<void(Result<Announced>)> m_done;
    Announced m_announced;
    int m_attempt = 0;       // of the request being made
    bool m_timedOut = false; // the current request got no answer in time
    QPointer<QNetworkReply> m_reply;
    QTimer* m_watch;
};
