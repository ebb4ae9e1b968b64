/*
 * Walks through a model's files one at a time and collects a size and, where possible, a hash for
 * each. ask() skips what needs no request and sends a HEAD for the next file; answered() reads the
 * reply and moves on to the following index, asks again with redirects followed, or gives up. One
 * timer, one reply and one attempt counter serve the whole walk, so there must never be two
 * requests at once. Every path ends in finish().
 */
#include "ModelFileSizes.h"

#include "ModelCatalogue.h"
#include "ModelDownloadFailure.h"
#include "ModelDownloader.h"
#include "ModelFileHash.h"
#include "ModelFolder.h"
#include "ModelHubRequest.h"

#include "platform/Log.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

using namespace ModelDownloadFailure;

namespace {

const Log& modelSizesLog() {
    static const Log instance(QStringLiteral("ModelFileSizes"));
    return instance;
}

} // namespace

ModelFileSizes::ModelFileSizes(QNetworkAccessManager* network, const ModelDownloadOptions& options,
                               const CatalogueModel& model, const ModelFolder& folder, QObject* parent)
    : QObject(parent), m_network(network), m_options(options), m_model(model), m_folder(folder),
      m_watch(new QTimer(this)) {
    m_watch->setSingleShot(true);
    connect(m_watch, &QTimer::timeout, this, [this] {
        // Set before abort(), which can emit finished during the call: answered() then sees a
        // timeout rather than a plain network error.
        m_timedOut = true;
        if (m_reply)
            m_reply->abort();
    });
}

// `done` may run before this returns, when the catalogue gives every size and all files are in
// place.
void ModelFileSizes::learn(std::function<void(Result<Announced>)> done) {
    m_done = std::move(done);
    m_announced.sizes = QList<qint64>(m_model.files.size(), -1);
    m_announced.hashes.clear();
    for (const auto& file : m_model.files)
        m_announced.hashes.append(file.sha256);
    ask(0);
}

// Starts at `index` and passes over files that are in place with the catalogue's size. It stops at
// the first one that lacks a size or is still to be fetched; past the last file, the walk is over.
void ModelFileSizes::ask(qsizetype index, bool followRedirects) {
    for (; index < m_model.files.size(); ++index) {
        const auto& file = m_model.files[index];
        // A file in place is measured against what the hub announces, never
        // taken at its own length.
        if (!file.size)
            break;
        m_announced.sizes[index] = *file.size;
        m_folder.removeUnlessOfSize(file.name, *file.size);
        // Still to fetch: the hub may name its hash.
        if (!QFile::exists(m_folder.fileOf(file.name)))
            break;
    }
    if (index == m_model.files.size()) {
        finish(m_announced);
        return;
    }
    m_timedOut = false;
    QNetworkRequest request =
        ModelHubRequest::forFile(m_options.hub, m_model.repository, m_model.files[index].name);
    if (!followRedirects)
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    m_reply = m_network->head(request);
    m_watch->start(m_options.connectTimeoutMs);
    connect(m_reply, &QNetworkReply::finished, this,
            [this, index, followRedirects] { answered(index, followRedirects); });
}

void ModelFileSizes::answered(qsizetype index, bool followRedirects) {
    m_watch->stop();
    QNetworkReply* reply = m_reply;
    reply->deleteLater();
    const auto& file = m_model.files[index];
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (m_timedOut) {
        retryOrFail(unreachableWithin(m_options.connectTimeoutMs), index, followRedirects);
        return;
    }
    // Status 0 means no HTTP answer came at all, which is worth another try. An error with a
    // status, such as 404, goes on to the status check below and ends the walk at once.
    if (reply->error() != QNetworkReply::NoError && status == 0) {
        retryOrFail(networkError(reply->errorString()), index, followRedirects);
        return;
    }
    // The catalogue's hash wins, then the first answer that names one; a followed redirect only
    // fills a gap.
    if (m_announced.hashes[index].isEmpty())
        m_announced.hashes[index] =
            ModelFileHash::announced(reply->rawHeader("X-Linked-Etag"), reply->rawHeader("ETag"));
    const bool redirected = status >= 300 && status < 400 && !followRedirects;
    if (!redirected && (status < 200 || status >= 300)) {
        finish(statusError(status));
        return;
    }
    // The hub's redirect to its file store names the size of a large file.
    bool known = false;
    // A redirect's own Content-Length would count the redirect's body, not the file, so its size
    // is taken from the hub's header. A missing header leaves `known` false.
    const qint64 announced = redirected
                                 ? reply->rawHeader("X-Linked-Size").toLongLong(&known)
                                 : reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (redirected && !known) {
        m_attempt = 0;
        ask(index, true);
        return;
    }
    // With a size from the catalogue, the announced one is ignored and the request served only to
    // find a hash.
    if (!file.size) {
        if (!known) {
            finish(arrivedDamaged(size, QStringLiteral("the server did not give the size of %1").arg(file.name)));
            return;
        }
        m_announced.sizes[index] = announced;
        m_folder.removeUnlessOfSize(file.name, announced);
    }
    m_attempt = 0;
    ask(index + 1);
}

void ModelFileSizes::retryOrFail(const Error& error, qsizetype index, bool followRedirects) {
    // Counts tries, not repeats: with 3 attempts, the first two failures ask again and the third
    // is final. The counter goes back to 0 once a file is answered, so each file starts afresh.
    if (++m_attempt < m_options.attempts) {
        modelSizesLog().info("%s; trying again", qUtf8Printable(error.description));
        ask(index, followRedirects);
        return;
    }
    finish(error);
}

void ModelFileSizes::finish(const Result<Announced>& result) {
    // m_done is emptied before the call, so it cannot run twice. Callers return straight after
    // finish() and touch no member, since `done` may destroy this object.
    if (const auto done = std::exchange(m_done, {}))
        done(result);
}
