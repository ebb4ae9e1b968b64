#include "ModelDownload.h"

#include "platform/Log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTimer>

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

void ModelDownload::askSize(qsizetype index) {
    for (; index < m_model.files.size(); ++index) {
        const auto& file = m_model.files[index];
        const QFileInfo placed(pathOf(file));
        if (file.size) {
            m_sizes[index] = *file.size;
            if (placed.exists() && placed.size() != *file.size) {
                QFile::remove(placed.filePath());
            }
        } else if (placed.exists()) {
            // Files are only ever moved into place after their check.
            m_sizes[index] = placed.size();
        } else {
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
    m_reply = m_network->head(requestFor(m_model.files[index]));
    m_watch->start(m_options.connectTimeoutMs);
    connect(m_reply, &QNetworkReply::finished, this, [this, index, reply = m_reply] {
        m_watch->stop();
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const auto length = reply->header(QNetworkRequest::ContentLengthHeader);
        const auto again = [this, index] { askSize(index); };
        if (m_stop == Stop::connect) {
            retryOrFail(unreachableFailure(), again);
        } else if (reply->error() != QNetworkReply::NoError && status == 0) {
            retryOrFail(failure(network, QStringLiteral("The model download failed: network error (%1).")
                                             .arg(reply->errorString())),
                        again);
        } else if (status < 200 || status >= 300) {
            fail(failure(
                     httpStatus,
                     QStringLiteral("The model download failed: the server answered HTTP %1.").arg(status)),
                 true);
        } else if (!length.isValid()) {
            fail(failure(size,
                         QStringLiteral("The model download failed: the server did not give the size of %1.")
                             .arg(m_model.files[index].name)),
                 true);
        } else {
            m_sizes[index] = length.toLongLong();
            m_attempt = 0;
            askSize(index + 1);
        }
    });
}

void ModelDownload::fetch(qsizetype index) {
    m_index = index;
    if (index == m_model.files.size()) {
        finishModel();
        return;
    }
    const auto& file = m_model.files[index];
    if (QFile::exists(pathOf(file))) {
        m_attempt = 0;
        fetch(index + 1);
        return;
    }
    m_part.setFileName(pathOf(file) + ".part");
    m_offset = QFileInfo(m_part.fileName()).size();
    if (m_offset > m_sizes[index]) {
        m_done -= m_sizes[index];
        QFile::remove(m_part.fileName());
        m_offset = 0;
    }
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
        }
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
    if (m_reply && m_part.isOpen()) {
        finishFile();
    }
}

void ModelDownload::finishFile() {
    m_part.close();
    const auto& file = m_model.files[m_index];
    const qint64 got = QFileInfo(m_part.fileName()).size();
    if (got != m_sizes[m_index]) {
        fail(failure(size, QStringLiteral("The model download failed: %1 has %2 bytes, %3 were expected.")
                               .arg(file.name)
                               .arg(got)
                               .arg(m_sizes[m_index])),
             false);
        return;
    }
    if (!file.sha256.isEmpty() && sha256Of(m_part.fileName()) != file.sha256) {
        fail(failure(
                 checksum,
                 QStringLiteral("The model download failed: %1 does not match its checksum.").arg(file.name)),
             false);
        return;
    }
    QFile::remove(pathOf(file));
    if (!QFile::rename(m_part.fileName(), pathOf(file))) {
        fail(failure(disk, QStringLiteral("The model could not be saved: %1 could not be moved into place.")
                               .arg(file.name)),
             false);
        return;
    }
    m_attempt = 0;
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
