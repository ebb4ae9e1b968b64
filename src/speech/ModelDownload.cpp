/*
 * Downloads a model file by file into a folder, going on from what an earlier run left there. Once
 * sizes and hashes are known, fetch(0) begins a chain in which each file is received, checked,
 * placed and followed by the next index, until the index passes the last file and the marker is
 * written. Reply signals drive the steps, and a timer aborts replies that stay silent. A failure
 * either leads back to fetch with the same index or ends the run through fail. Progress counts
 * bytes held, so discarded bytes have to be taken off again.
 */
#include "ModelDownload.h"

#include "ModelDownloadFailure.h"
#include "ModelFileHash.h"
#include "ModelFileSizes.h"
#include "ModelHubRequest.h"

#include "platform/Log.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

using namespace ModelDownloadFailure;

namespace {

const Log& downloadLog() {
    static const Log instance(QStringLiteral("ModelDownload"));
    return instance;
}

} // namespace

ModelDownload::ModelDownload(QNetworkAccessManager* network, const ModelDownloadOptions& options,
                             CatalogueModel model, QString folder, QString marker,
                             std::function<void(double)> progress,
                             std::function<void(Result<QString>)> completion)
    : m_network(network), m_options(options), m_model(std::move(model)), m_folder(std::move(folder)),
      m_marker(std::move(marker)), m_progress(std::move(progress)), m_completions{std::move(completion)},
      m_watch(new QTimer(this)) {
    m_watch->setSingleShot(true);
    // One timer serves both limits: the wait for an answer at first, then the gaps between data.
    // abort() makes the reply emit finished, so fetched runs next and finds the reason in m_stop.
    connect(m_watch, &QTimer::timeout, this, [this] {
        m_stop = m_answered ? Stop::stall : Stop::connect;
        if (m_reply) {
            m_reply->abort();
        }
    });
}

ModelDownload::~ModelDownload() {
    // After a normal end the list is already empty and this calls nobody.
    completeAll(make(network, QStringLiteral("The model download was cancelled.")));
}

void ModelDownload::join(std::function<void(double)> progress,
                         std::function<void(Result<QString>)> completion) {
    m_progress.add(std::move(progress));
    m_completions.append(std::move(completion));
}

void ModelDownload::finish() {
    // Out of the downloader's sight at once, so no later request joins a finished run.
    setParent(nullptr);
    // Deletion is deferred because finish is called from methods of this object that still go on
    // to run the completions.
    deleteLater();
}

void ModelDownload::completeAll(const Result<QString>& result) {
    // The list is emptied before the first call, so no completion runs twice, not even when the
    // destructor follows.
    const auto completions = std::exchange(m_completions, {});
    for (const auto& completion : completions) {
        completion(result);
    }
}

void ModelDownload::start() {
    if (!m_folder.create()) {
        fail(notSaved(QStringLiteral("the folder %1 could not be created").arg(m_folder.path())), false);
        return;
    }
    auto* sizes = new ModelFileSizes(m_network, m_options, m_model, m_folder, this);
    sizes->learn([this, sizes](Result<ModelFileSizes::Announced> announced) {
        sizes->deleteLater();
        if (!announced) {
            fail(announced.error(), true);
            return;
        }
        m_sizes = announced.value().sizes;
        m_hashes = announced.value().hashes;
        qint64 total = 0;
        for (qsizetype i = 0; i < m_model.files.size(); ++i) {
            total += m_sizes[i];
            // Bytes from earlier runs count at once: a file of 100 bytes with 30 held starts at 30
            // of 100.
            m_progress.changeBy(m_folder.bytesHeld(m_model.files[i].name, m_sizes[i]));
        }
        m_progress.setTotal(total);
        m_progress.report();
        fetch(0);
    });
}

QNetworkRequest ModelDownload::requestFor(const ModelFile& file, qint64 offset) const {
    return ModelHubRequest::forFile(m_options.hub, m_model.repository, file.name, offset);
}

void ModelDownload::fetch(qsizetype index) {
    m_index = index;
    if (index == m_model.files.size()) {
        finishModel();
        return;
    }
    const auto& file = m_model.files[index];
    if (QFile::exists(m_folder.fileOf(file.name))) {
        checkPlaced();
        return;
    }
    m_part.setFileName(m_folder.partOf(file.name));
    m_offset = QFileInfo(m_part.fileName()).size();
    // A part longer than the file cannot be its beginning. Only the file's size is taken off the
    // progress: for 120 bytes held of a 100-byte file, that is 100.
    if (m_offset > m_sizes[index]) {
        m_progress.changeBy(-m_sizes[index]);
        QFile::remove(m_part.fileName());
        m_offset = 0;
    }
    m_resumed = m_offset > 0;
    // All bytes are here but not yet checked, so no request is needed. A file of size 0 still
    // takes the way through the network, as its part may not exist yet.
    if (m_offset == m_sizes[index] && m_offset > 0) {
        finishFile();
        return;
    }
    // Append keeps the bytes already held. Unbuffered passes each write straight on to the file,
    // so a failed write shows in receive and not only on closing.
    if (!m_part.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        fail(notSaved(m_part.errorString()), false);
        return;
    }
    const QNetworkRequest request = requestFor(file, m_offset);
    // These describe one answer, so they are reset for every request; a stale m_answered would
    // skip the status check.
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
        if (ModelHubRequest::isRestOfFile(m_reply->rawHeader("Content-Range"), m_offset, m_sizes[m_index])) {
            m_announced = m_sizes[m_index];
            return true;
        }
        // Not the rest of our file: start it again from the beginning.
        downloadLog().info("unexpected range answer for %s, starting the file again",
                   qUtf8Printable(m_part.fileName()));
        // Disconnected before the abort, which would otherwise call fetched for a reply that is
        // being given up.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
        m_part.close();
        QFile::remove(m_part.fileName());
        m_progress.changeBy(-m_offset);
        fetch(m_index);
        return false;
    }
    if (status == 200) {
        // A 200 answer carries the file from byte 0, so held bytes must go or the new ones would
        // be appended to them. With 30 held, the part shrinks to 0 and the progress drops by 30.
        if (m_offset > 0) {
            m_part.resize(0);
            m_progress.changeBy(-m_offset);
            m_offset = 0;
            m_resumed = false;
        }
        bool known = false;
        const qint64 length = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        m_announced = known ? length : -1;
        return true;
    }
    // Any other status ends the run at once, without another attempt.
    fail(statusError(status), false);
    return false;
}

void ModelDownload::receive() {
    // The status is checked before the first byte is written, so the body of an error answer does
    // not end up in the part. After a false return, m_reply may already belong to a new request.
    if (!m_answered && !acceptAnswer()) {
        return;
    }
    m_watch->start(m_options.stallTimeoutMs);
    const QByteArray data = m_reply->readAll();
    if (m_part.write(data) != data.size()) {
        fail(notSaved(m_part.errorString()), false);
        return;
    }
    m_progress.changeBy(data.size());
    m_progress.report();
}

void ModelDownload::fetched() {
    m_watch->stop();
    m_reply->deleteLater();
    const auto again = [this] { fetch(m_index); };
    // The timer's reasons come first, because an aborted reply also reports an error and would
    // hide the timeout behind it.
    if (m_stop == Stop::connect) {
        retryOrFail(unreachableWithin(m_options.connectTimeoutMs), again);
        return;
    }
    if (m_stop == Stop::stall) {
        retryOrFail(stalledDownload(), again);
        return;
    }
    const bool hasStatus = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    // An answer without a body may finish without readyRead, so its status is checked here. Doing
    // so before the error test keeps a refusal by the server from being retried like a lost
    // connection.
    if (!m_answered && hasStatus && !acceptAnswer()) {
        return;
    }
    if (m_reply->error() != QNetworkReply::NoError) {
        retryOrFail(networkError(m_reply->errorString()), again);
        return;
    }
    // Takes what is left in the reply. A failed write in there ends the run and closes the part,
    // which the next test notices.
    receive();
    if (!m_reply || !m_part.isOpen()) {
        return;
    }
    // A connection that ends early can look like a finished answer: the file is
    // whole only at the full length the answer (or else the hub) announced.
    const qint64 whole = m_announced >= 0 ? m_announced : m_sizes[m_index];
    const qint64 got = m_part.size();
    // The part is kept: after 60 of 100 bytes the next attempt asks for the rest from byte 60.
    if (got < whole) {
        retryOrFail(
            arrivedDamaged(network, QStringLiteral("the connection ended after %1 of %2 bytes of %3")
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
    // The answer's own length may differ from the hub's. If it announced and sent 120 bytes where
    // 100 were expected, it passes the test in fetched and fails here.
    if (got != m_sizes[m_index]) {
        checkFailed(
            arrivedDamaged(size, QStringLiteral("%1 has %2 bytes, %3 were expected")
                                     .arg(file.name)
                                     .arg(got)
                                     .arg(m_sizes[m_index])));
        return;
    }
    // Without a known hash, the size is the only check.
    if (m_hashes[m_index].isEmpty()) {
        placeFile();
        return;
    }
    ModelFileHash::check(m_part.fileName(), m_hashes[m_index], this, [this](bool matches) {
        if (!matches) {
            checkFailed(
                arrivedDamaged(checksum, QStringLiteral("%1 does not match its checksum")
                                             .arg(m_model.files[m_index].name)));
            return;
        }
        placeFile();
    });
}

void ModelDownload::placeFile() {
    const auto& file = m_model.files[m_index];
    if (!m_folder.place(file.name)) {
        fail(notSaved(QStringLiteral("%1 could not be moved into place").arg(file.name)), false);
        return;
    }
    nextFile();
}

void ModelDownload::checkPlaced() {
    if (m_hashes[m_index].isEmpty()) {
        nextFile();
        return;
    }
    const QString placed = m_folder.fileOf(m_model.files[m_index].name);
    ModelFileHash::check(placed, m_hashes[m_index], this, [this, placed](bool matches) {
        if (matches) {
            nextFile();
            return;
        }
        downloadLog().info("%s does not match its checksum; fetching it again",
                           qUtf8Printable(m_model.files[m_index].name));
        // A file in place was counted in full, so its full size is taken off before it is fetched
        // again.
        m_progress.changeBy(-m_sizes[m_index]);
        QFile::remove(placed);
        fetch(m_index);
    });
}

void ModelDownload::checkFailed(const Error& error) {
    // A file fetched in one piece, or already restarted once, gets no further try, so a lasting
    // mismatch cannot loop.
    if (!m_resumed || m_restarted) {
        fail(error, false);
        return;
    }
    // The bytes kept from an earlier answer may be what is wrong.
    downloadLog().info("%s; fetching it again from the start", qUtf8Printable(error.description));
    m_progress.changeBy(-qMin(QFileInfo(m_part.fileName()).size(), m_sizes[m_index]));
    QFile::remove(m_part.fileName());
    m_restarted = true;
    // The restarted file gets its full number of attempts again.
    m_attempt = 0;
    fetch(m_index);
}

void ModelDownload::nextFile() {
    m_attempt = 0;
    m_restarted = false;
    fetch(m_index + 1);
}

void ModelDownload::finishModel() {
    // The marker comes after all files, because EngineSpeechRecognizers takes its presence as the
    // sign of a complete model.
    if (!m_marker.isEmpty()) {
        if (const auto error = m_folder.writeMarker(m_marker, m_model)) {
            fail(notSaved(*error), true);
            return;
        }
    }
    m_watch->stop();
    m_progress.complete();
    // Called before the completions, so one that asks for the same folder again starts a new run
    // instead of joining this one.
    finish();
    completeAll(m_folder.path());
}

void ModelDownload::retryOrFail(const Error& error, const std::function<void()>& again) {
    m_part.close();
    // With attempts set to 3, the counter reaches 1 and 2 and tries again, and at 3 the run fails:
    // three requests in all. nextFile and checkFailed set it back to 0.
    if (++m_attempt < m_options.attempts) {
        downloadLog().info("%s; trying again", qUtf8Printable(error.description));
        again();
        return;
    }
    // The part stays on disk, so a later run can resume it.
    fail(error, true);
}

void ModelDownload::fail(const Error& error, bool keepPart) {
    m_watch->stop();
    if (m_reply) {
        // Without this, abort() would lead back into fetched, which could start another attempt in
        // a run that is ending.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
    m_part.close();
    // The name is empty when the run fails before its first part was chosen.
    if (!keepPart && !m_part.fileName().isEmpty()) {
        QFile::remove(m_part.fileName());
    }
    downloadLog().error("%s", qUtf8Printable(error.description));
    finish();
    completeAll(error);
}
