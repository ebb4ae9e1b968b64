#include "ModelDownload.h"

#include "platform/Log.h"
#include "platform/ThreadPool.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPromise>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTimer>

#include <memory>

namespace {

const Log& log() {
    static const Log instance(QStringLiteral("ModelDownload"));
    return instance;
}

enum Code { network = 10, unreachable, stalled, httpStatus, size, checksum, disk };

Error failure(Code code, const QString& message) {
    return {QStringLiteral("SpeechRecognizers"), code, message};
}

int seconds(int ms) {
    return (ms + 999) / 1000;
}

// The SHA-256 an answer names in an entity tag: the hub tags large files with
// it. Other tags (a weak one, a SHA-1, a store's MD5) are no such hash.
QByteArray announcedSha256(const QNetworkReply& reply) {
    static const QRegularExpression sha256(QStringLiteral("^\"?([0-9a-fA-F]{64})\"?$"));
    for (const char* header : {"X-Linked-Etag", "ETag"}) {
        const auto match = sha256.match(QString::fromLatin1(reply.rawHeader(header).trimmed()));
        if (match.hasMatch()) {
            return match.captured(1).toLower().toLatin1();
        }
    }
    return {};
}

QByteArray sha256Of(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

} // namespace

ModelDownload::ModelDownload(QNetworkAccessManager* network, const ModelDownloadOptions& options,
                             CatalogueModel model, QString folder, QString marker,
                             std::function<void(double)> progress,
                             std::function<void(Result<QString>)> completion)
    : m_network(network), m_options(options), m_model(std::move(model)), m_folder(std::move(folder)),
      m_marker(std::move(marker)), m_progress{std::move(progress)}, m_completions{std::move(completion)},
      m_watch(new QTimer(this)) {
    m_watch->setSingleShot(true);
    connect(m_watch, &QTimer::timeout, this, [this] {
        m_stop = m_answered ? Stop::stall : Stop::connect;
        if (m_reply) {
            m_reply->abort();
        }
    });
}

ModelDownload::~ModelDownload() {
    completeAll(failure(network, QStringLiteral("The model download was cancelled.")));
}

void ModelDownload::join(std::function<void(double)> progress,
                         std::function<void(Result<QString>)> completion) {
    if (m_reported >= 0) {
        progress(m_reported);
    }
    m_progress.append(std::move(progress));
    m_completions.append(std::move(completion));
}

void ModelDownload::finish() {
    // Out of the downloader's sight at once, so no later request joins a finished run.
    setParent(nullptr);
    deleteLater();
}

void ModelDownload::completeAll(const Result<QString>& result) {
    const auto completions = std::exchange(m_completions, {});
    for (const auto& completion : completions) {
        completion(result);
    }
}

void ModelDownload::start() {
    if (!QDir().mkpath(m_folder)) {
        fail(failure(disk, QStringLiteral("The model could not be saved: the folder %1 could not be created.")
                               .arg(m_folder)),
             false);
        return;
    }
    m_sizes = QList<qint64>(m_model.files.size(), -1);
    for (const auto& file : m_model.files) {
        m_hashes.append(file.sha256);
    }
    askSize(0);
}

QNetworkRequest ModelDownload::requestFor(const ModelFile& file) const {
    QUrl url = m_options.hub;
    url.setPath(url.path() + QStringLiteral("/%1/resolve/main/%2").arg(m_model.repository, file.name));
    QNetworkRequest request(url);
    // Unpacked bytes only: sizes and ranges must count the bytes of the file itself.
    request.setRawHeader("Accept-Encoding", "identity");
    return request;
}

QString ModelDownload::pathOf(const ModelFile& file) const {
    return QDir(m_folder).filePath(file.name);
}

void ModelDownload::askSize(qsizetype index, bool followRedirects) {
    for (; index < m_model.files.size(); ++index) {
        const auto& file = m_model.files[index];
        const QFileInfo placed(pathOf(file));
        if (!file.size) {
            // A file in place is measured against what the hub announces, never
            // taken at its own length.
            break;
        }
        m_sizes[index] = *file.size;
        if (placed.exists() && placed.size() != *file.size) {
            QFile::remove(placed.filePath());
        }
        if (!placed.exists()) {
            // Still to fetch: the hub may name its hash.
            break;
        }
    }
    if (index == m_model.files.size()) {
        for (qsizetype i = 0; i < m_model.files.size(); ++i) {
            const QString path = pathOf(m_model.files[i]);
            m_total += m_sizes[i];
            m_done += QFile::exists(path) ? m_sizes[i] : qMin(QFileInfo(path + ".part").size(), m_sizes[i]);
        }
        report();
        fetch(0);
        return;
    }
    m_answered = false;
    m_stop = Stop::none;
    QNetworkRequest request = requestFor(m_model.files[index]);
    if (!followRedirects) {
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    }
    m_reply = m_network->head(request);
    m_watch->start(m_options.connectTimeoutMs);
    connect(m_reply, &QNetworkReply::finished, this,
            [this, index, followRedirects] { sizeAnswered(index, followRedirects); });
}

void ModelDownload::sizeAnswered(qsizetype index, bool followRedirects) {
    m_watch->stop();
    QNetworkReply* reply = m_reply;
    reply->deleteLater();
    const auto& file = m_model.files[index];
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const auto again = [this, index, followRedirects] { askSize(index, followRedirects); };
    if (m_stop == Stop::connect) {
        retryOrFail(unreachableFailure(), again);
        return;
    }
    if (reply->error() != QNetworkReply::NoError && status == 0) {
        retryOrFail(failure(network, QStringLiteral("The model download failed: network error (%1).")
                                         .arg(reply->errorString())),
                    again);
        return;
    }
    if (m_hashes[index].isEmpty()) {
        m_hashes[index] = announcedSha256(*reply);
    }
    const bool redirected = status >= 300 && status < 400 && !followRedirects;
    if (!redirected && (status < 200 || status >= 300)) {
        fail(failure(httpStatus,
                     QStringLiteral("The model download failed: the server answered HTTP %1.").arg(status)),
             true);
        return;
    }
    // The hub's redirect to its file store names the size of a large file.
    bool known = false;
    const qint64 announced = redirected
                                 ? reply->rawHeader("X-Linked-Size").toLongLong(&known)
                                 : reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (redirected && !known) {
        m_attempt = 0;
        askSize(index, true);
        return;
    }
    if (!file.size) {
        if (!known) {
            fail(failure(size,
                         QStringLiteral("The model download failed: the server did not give the size of %1.")
                             .arg(file.name)),
                 true);
            return;
        }
        m_sizes[index] = announced;
        const QFileInfo placed(pathOf(file));
        if (placed.exists() && placed.size() != announced) {
            QFile::remove(placed.filePath());
        }
    }
    m_attempt = 0;
    askSize(index + 1);
}

void ModelDownload::fetch(qsizetype index) {
    m_index = index;
    if (index == m_model.files.size()) {
        finishModel();
        return;
    }
    const auto& file = m_model.files[index];
    if (QFile::exists(pathOf(file))) {
        nextFile();
        return;
    }
    m_part.setFileName(pathOf(file) + ".part");
    m_offset = QFileInfo(m_part.fileName()).size();
    if (m_offset > m_sizes[index]) {
        m_done -= m_sizes[index];
        QFile::remove(m_part.fileName());
        m_offset = 0;
    }
    m_resumed = m_offset > 0;
    if (m_offset == m_sizes[index] && m_offset > 0) {
        finishFile();
        return;
    }
    if (!m_part.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        fail(failure(disk, QStringLiteral("The model could not be saved: %1.").arg(m_part.errorString())),
             false);
        return;
    }
    QNetworkRequest request = requestFor(file);
    if (m_offset > 0) {
        request.setRawHeader("Range", "bytes=" + QByteArray::number(m_offset) + "-");
    }
    m_answered = false;
    m_announced = -1;
    m_stop = Stop::none;
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &ModelDownload::receive);
    connect(m_reply, &QNetworkReply::finished, this, &ModelDownload::fetched);
    m_watch->start(m_options.connectTimeoutMs);
}

bool ModelDownload::acceptAnswer() {
    m_answered = true;
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 206) {
        static const QRegularExpression range(QStringLiteral("^bytes (\\d+)-(\\d+)/(\\d+)$"));
        const auto match = range.match(QString::fromLatin1(m_reply->rawHeader("Content-Range")));
        if (match.hasMatch() && match.captured(1).toLongLong() == m_offset &&
            match.captured(3).toLongLong() == m_sizes[m_index]) {
            m_announced = m_sizes[m_index];
            return true;
        }
        // Not the rest of our file: start it again from the beginning.
        log().info("unexpected range answer for %s, starting the file again",
                   qUtf8Printable(m_part.fileName()));
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
        m_part.close();
        QFile::remove(m_part.fileName());
        m_done -= m_offset;
        fetch(m_index);
        return false;
    }
    if (status == 200) {
        if (m_offset > 0) {
            m_part.resize(0);
            m_done -= m_offset;
            m_offset = 0;
            m_resumed = false;
        }
        bool known = false;
        const qint64 length = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        m_announced = known ? length : -1;
        return true;
    }
    fail(failure(httpStatus,
                 QStringLiteral("The model download failed: the server answered HTTP %1.").arg(status)),
         false);
    return false;
}

void ModelDownload::receive() {
    if (!m_answered && !acceptAnswer()) {
        return;
    }
    m_watch->start(m_options.stallTimeoutMs);
    const QByteArray data = m_reply->readAll();
    if (m_part.write(data) != data.size()) {
        fail(failure(disk, QStringLiteral("The model could not be saved: %1.").arg(m_part.errorString())),
             false);
        return;
    }
    m_done += data.size();
    report();
}

void ModelDownload::fetched() {
    m_watch->stop();
    m_reply->deleteLater();
    const auto again = [this] { fetch(m_index); };
    if (m_stop == Stop::connect) {
        retryOrFail(unreachableFailure(), again);
        return;
    }
    if (m_stop == Stop::stall) {
        retryOrFail(failure(stalled, QStringLiteral("Download stalled. Please try again.")), again);
        return;
    }
    const bool hasStatus = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    if (!m_answered && hasStatus && !acceptAnswer()) {
        return;
    }
    if (m_reply->error() != QNetworkReply::NoError) {
        retryOrFail(failure(network, QStringLiteral("The model download failed: network error (%1).")
                                         .arg(m_reply->errorString())),
                    again);
        return;
    }
    receive();
    if (!m_reply || !m_part.isOpen()) {
        return;
    }
    // A connection that ends early can look like a finished answer: the file is
    // whole only at the full length the answer (or else the hub) announced.
    const qint64 whole = m_announced >= 0 ? m_announced : m_sizes[m_index];
    const qint64 got = m_part.size();
    if (got < whole) {
        retryOrFail(
            failure(network, QStringLiteral("The model download failed: the connection ended after %1 of "
                                            "%2 bytes of %3.")
                                 .arg(got)
                                 .arg(whole)
                                 .arg(m_model.files[m_index].name)),
            again);
        return;
    }
    finishFile();
}

void ModelDownload::finishFile() {
    m_part.close();
    const auto& file = m_model.files[m_index];
    const qint64 got = QFileInfo(m_part.fileName()).size();
    if (got != m_sizes[m_index]) {
        checkFailed(
            failure(size, QStringLiteral("The model download failed: %1 has %2 bytes, %3 were expected.")
                              .arg(file.name)
                              .arg(got)
                              .arg(m_sizes[m_index])));
        return;
    }
    if (!m_hashes[m_index].isEmpty()) {
        verifyHash(m_hashes[m_index]);
        return;
    }
    placeFile();
}

void ModelDownload::verifyHash(const QByteArray& expected) {
    // Hashing a large model takes seconds; the engine thread stays free meanwhile.
    auto promise = std::make_shared<QPromise<QByteArray>>();
    auto* watcher = new QFutureWatcher<QByteArray>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, expected] {
        const QByteArray actual = watcher->result();
        watcher->deleteLater();
        if (actual != expected) {
            checkFailed(
                failure(checksum, QStringLiteral("The model download failed: %1 does not match its checksum.")
                                      .arg(m_model.files[m_index].name)));
            return;
        }
        placeFile();
    });
    watcher->setFuture(promise->future());
    promise->start();
    ThreadPool::runUtility([promise, path = m_part.fileName()] {
        promise->addResult(sha256Of(path));
        promise->finish();
    });
}

void ModelDownload::placeFile() {
    const auto& file = m_model.files[m_index];
    QFile::remove(pathOf(file));
    if (!QFile::rename(m_part.fileName(), pathOf(file))) {
        fail(failure(disk, QStringLiteral("The model could not be saved: %1 could not be moved into place.")
                               .arg(file.name)),
             false);
        return;
    }
    nextFile();
}

void ModelDownload::checkFailed(const Error& error) {
    if (!m_resumed || m_restarted) {
        fail(error, false);
        return;
    }
    // The bytes kept from an earlier answer may be what is wrong.
    log().info("%s; fetching it again from the start", qUtf8Printable(error.description));
    m_done -= qMin(QFileInfo(m_part.fileName()).size(), m_sizes[m_index]);
    QFile::remove(m_part.fileName());
    m_restarted = true;
    m_attempt = 0;
    fetch(m_index);
}

void ModelDownload::nextFile() {
    m_attempt = 0;
    m_restarted = false;
    fetch(m_index + 1);
}

void ModelDownload::finishModel() {
    if (!m_marker.isEmpty()) {
        QSaveFile marker(QDir(m_folder).filePath(m_marker));
        QByteArray contents = m_model.repository.toUtf8() + '\n';
        for (const auto& file : m_model.files) {
            contents += file.name.toUtf8() + '\n';
        }
        if (!marker.open(QIODevice::WriteOnly) || marker.write(contents) != contents.size() ||
            !marker.commit()) {
            fail(failure(disk, QStringLiteral("The model could not be saved: %1.").arg(marker.errorString())),
                 true);
            return;
        }
    }
    m_watch->stop();
    for (const auto& progress : m_progress) {
        progress(1.0);
    }
    finish();
    completeAll(m_folder);
}

Error ModelDownload::unreachableFailure() const {
    return failure(unreachable,
                   QStringLiteral("The model download failed: the server could not be reached within %1 "
                                  "seconds.")
                       .arg(seconds(m_options.connectTimeoutMs)));
}

void ModelDownload::retryOrFail(const Error& error, const std::function<void()>& again) {
    m_part.close();
    if (++m_attempt < m_options.attempts) {
        log().info("%s; trying again", qUtf8Printable(error.description));
        again();
        return;
    }
    fail(error, true);
}

void ModelDownload::fail(const Error& error, bool keepPart) {
    m_watch->stop();
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
    m_part.close();
    if (!keepPart && !m_part.fileName().isEmpty()) {
        QFile::remove(m_part.fileName());
    }
    log().error("%s", qUtf8Printable(error.description));
    finish();
    completeAll(error);
}

void ModelDownload::report() {
    // 1.0 is kept for the end, when every file is checked and in place.
    const double fraction = m_total > 0 ? qMin(0.999, double(m_done) / double(m_total)) : 0.0;
    if (fraction >= m_reported + 0.001 || (m_reported < 0 && fraction >= 0)) {
        m_reported = fraction;
        for (const auto& progress : m_progress) {
            progress(fraction);
        }
    }
}
