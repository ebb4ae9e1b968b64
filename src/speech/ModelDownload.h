#pragma once

#include "ModelCatalogue.h"
#include "ModelDownloadProgress.h"
#include "ModelDownloader.h"
#include "ModelFolder.h"

#include <QFile>
#include <QObject>
#include <QPointer>

class QNetworkAccessManager;
class QNetworkRequest;
class QNetworkReply;
class QTimer;

// One run of ModelDownloader::download: learns the files' sizes and hashes
// (ModelFileSizes), then transfers each file, resumed and tried again as the
// downloader's options say; deletes itself when it has completed.
class ModelDownload : public QObject {
    Q_OBJECT
public:
    ModelDownload(QNetworkAccessManager* network, const ModelDownloadOptions& options, CatalogueModel model,
                  QString folder, QString marker, std::function<void(double)> progress,
                  std::function<void(Result<QString>)> completion);

    // A download cut short by its owner's end still completes, with an error.
    ~ModelDownload() override;

    void start();
    const QString& folder() const { return m_folder.path(); }
    // A second request for the same folder shares this run: its progress starts
    // at the fraction reached so far and it completes with the run.
    void join(std::function<void(double)> progress, std::function<void(Result<QString>)> completion);

private:
    enum class Stop { none, connect, stall };

    QNetworkRequest requestFor(const ModelFile& file, qint64 offset = 0) const;
    void fetch(qsizetype index);
    bool acceptAnswer();
    void receive();
    void fetched();
    void finishFile();
    void placeFile();
    // A file in place has the size the hub announces (ModelFileSizes removes
    // any other) but may still be damaged: one whose hash is known is checked,
    // and fetched again when it does not match.
    void checkPlaced();
    // A resumed file that fails its check is fetched once more from the start.
    void checkFailed(const Error& error);
    void nextFile();
    void finishModel();
    // Another attempt with `again` while attempts are left, else the failure.
    void retryOrFail(const Error& error, const std::function<void()>& again);
    void fail(const Error& error, bool keepPart);
    void finish();
    void completeAll(const Result<QString>& result);

    QNetworkAccessManager* m_network;
    ModelDownloadOptions m_options;
    CatalogueModel m_model;
    ModelFolder m_folder;
    QString m_marker;
    ModelDownloadProgress m_progress;
    QList<std::function<void(Result<QString>)>> m_completions; // emptied once completed

    QList<qint64> m_sizes;      // per file, as ModelFileSizes learned them
    QList<QByteArray> m_hashes; // per file, SHA-256 in lower-case hex; empty when none is known
    qsizetype m_index = 0;      // the file being fetched
    int m_attempt = 0;          // of the request being made
    qint64 m_offset = 0;        // where the current answer starts in the file
    qint64 m_announced = -1;    // the full length of the file the current answer names, if any
    bool m_answered = false;    // the current answer's status was checked
    bool m_resumed = false;     // the current file's part holds bytes of an earlier answer
    bool m_restarted = false;   // the current file was fetched again from the start after a failed check
    Stop m_stop = Stop::none;
    QFile m_part;
    QPointer<QNetworkReply> m_reply;
    QTimer* m_watch;
};
