/*
 * Downloads made-up models from a fake hub and checks the traces left behind: the files on disk,
 * the requests the hub noted, the progress heard and the lines logged. A typical test serves two
 * files, registers faults for certain paths, prepares a folder and calls download(), which builds
 * a new ModelDownloader on the shared engine thread and waits for its answer. Since each such call
 * has its own downloader, whatever a later run resumes comes from the folder. Faults and leftover
 * files must be in place before the call. One temporary home serves all tests, so folder names
 * must differ between tests and data rows.
 */
#include "SpeechTestSupport.h"
#include "speech/EngineSpeechRecognizers.h"
#include "speech/ModelDownloader.h"
#include "speech/SpeechEngineThread.h"
#include "support/FakeModelHub.h"
#include "support/LoggedLines.h"
#include "support/TemporaryHome.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTest>

#include <algorithm>
#include <memory>
#include <mutex>

namespace {

// The file whose presence tells that a model is complete. The tests pass this name to the
// downloader and expect the file after a success and not after a failure.
constexpr auto marker = "AudioEncoder.mlmodelc";

// The size is also the seed, so a given size yields the same bytes in every run, while 100000 and
// 409600 bytes come from different sequences. A stale part made here is therefore not a beginning
// of m_big.
QByteArray randomBytes(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(static_cast<quint32>(size));
    for (auto& byte : bytes) {
        byte = static_cast<char>(generator.generate());
    }
    return bytes;
}

// Progress reports, which come on the engine thread.
struct Progress {
    // Guards values, which the handler appends to on one thread while the test reads it on
    // another.
    std::mutex mutex;
    QList<double> values;

    std::function<void(double)> handler() {
        // The function holds a plain pointer to this object, so the object must outlive the last
        // report.
        return [this](double value) {
            std::lock_guard lock(mutex);
            values.append(value);
        };
    }
    // Equal neighbours pass and a step back fails: {0.2, 0.2, 1.0} is accepted, {0.5, 0.4, 1.0} is
    // not. An empty list fails too, as does one that stops at 0.999, so a download that reports
    // nothing cannot pass.
    bool onlyGrowsToOne() {
        std::lock_guard lock(mutex);
        for (qsizetype i = 1; i < values.size(); ++i) {
            if (values[i] < values[i - 1]) {
                return false;
            }
        }
        return !values.isEmpty() && values.last() == 1.0;
    }
};

} // namespace

// Model downloads against a local hub: progress, resumption and every way a
// download can fail, each leaving no model that looks present.
class tst_ModelDownloader : public QObject {
    Q_OBJECT
private:
    // Shared by all tests here. Downloaders are moved to this thread, and their deferred deletion
    // is carried out by its event loop.
    SpeechEngineThread m_engineThread;
    std::unique_ptr<TemporaryHome> m_home;
    // 409600 bytes, so a drop halfway leaves 204800. The size mismatch row below spells out 409600
    // and 409605 in its expected log line and has to change along with this size.
    const QByteArray m_big = randomBytes(400 * 1024);
    const QByteArray m_small = randomBytes(3000);

    static QString path(const QString& file) { return "/owner/model/resolve/main/" + file; }

    // Neither file has a size or a hash here, so the downloader depends on what the hub says about
    // them. Tests that need a catalogue value set it on their own copy.
    CatalogueModel model() const { return {"owner/model", {{"big.onnx", {}, {}}, {"small.txt", {}, {}}}}; }

    std::optional<Result<QString>> download(FakeModelHub& hub, const CatalogueModel& model,
                                            const QString& folder, Progress& progress) {
        return downloadFrom(hub.url(), model, folder, progress);
    }
    // Every call makes a new downloader, so two calls on one folder behave like two runs of the
    // program: nothing held in memory carries over.
    std::optional<Result<QString>> downloadFrom(const QUrl& hub, const CatalogueModel& model, const QString& folder,
                                                Progress& progress) {
        ModelDownloadOptions options;
        options.hub = hub;
        // Short limits keep the tests of silent and stalled answers quick. The messages give whole
        // seconds, so the tests expect this 1500 ms as "2 seconds".
        options.connectTimeoutMs = 1500;
        options.stallTimeoutMs = 1500;
        // The object lives on the engine thread once it has been moved, so it must be deleted
        // there. A plain delete from the test thread could hit it in the middle of an event.
        std::unique_ptr<ModelDownloader, void (*)(ModelDownloader*)> downloader(
            new ModelDownloader(options), [](ModelDownloader* gone) { gone->deleteLater(); });
        // Qt lets an object be moved away only from the thread it currently belongs to, so this
        // comes before the download starts and is done by the thread that created it.
        downloader->moveToThread(m_engineThread.thread());
        return await<QString>(
            [&](auto done) { downloader->download(model, folder, marker, progress.handler(), done); });
    }

    // The whole file, or nothing when it cannot be read.
    static QByteArray contentsOf(const QString& path) {
        // A missing file gives empty bytes, which differ from m_big, so a comparison of contents
        // also proves that the file exists.
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Every request refused compressed answers, whose sizes would not be the file's.
    static bool onlyUnpackedBytesAsked(const FakeModelHub& hub) {
        // This also holds for an empty list of requests, so it means something only where the test
        // shows that requests were made.
        return std::all_of(hub.requests().begin(), hub.requests().end(),
                           [](const auto& request) { return request.acceptEncoding == "identity"; });
    }

    static QStringList partsIn(const QString& folder) {
        return QDir(folder).entryList({"*.part"}, QDir::Files);
    }

    // The Range headers of the GET requests for `path`, in order.
    static QByteArrayList rangesAsked(const FakeModelHub& hub, const QString& path) {
        // An empty entry is a GET without a range, so a fetch from the first byte. HEAD requests
        // are left out, as they carry no file bytes.
        QByteArrayList ranges;
        for (const auto& request : hub.requests()) {
            if (request.method == "GET" && request.path == path) {
                ranges.append(request.range);
            }
        }
        return ranges;
    }

    // A folder holding `bytes` as `file`; empty when it could not be written.
    QString folderWith(const QString& name, const QString& file, const QByteArray& bytes) const {
        // QVERIFY returns without a value and cannot be used in a function that returns a string,
        // so a failure comes back as an empty name for the caller to check. A folder that could
        // not be made shows up when the file fails to open.
        const QString folder = m_home->filePath(name);
        QDir().mkpath(folder);
        QFile written(QDir(folder).filePath(file));
        if (!written.open(QIODevice::WriteOnly) || written.write(bytes) != bytes.size()) {
            return {};
        }
        return folder;
    }
    // A folder holding `part` as the part of big.onnx.
    QString folderWithPart(const QString& name, const QByteArray& part) const {
        // Empty bytes still create a part file, of length 0. The "fresh" row of the hash test
        // relies on such a part being treated like none.
        return folderWith(name, "big.onnx.part", part);
    }

    static QByteArray damaged(QByteArray bytes) {
        // Changes one byte and keeps the length, so a size check cannot notice it. For 409600
        // bytes it is the one at index 136533, for 100000 bytes the one at 33333. The input must
        // not be empty; it is a copy, so m_big stays as it is.
        bytes[bytes.size() / 3] = char(bytes[bytes.size() / 3] ^ 0x5a);
        return bytes;
    }

private slots:
    void initTestCase() { m_home = std::make_unique<TemporaryHome>(); }

    void whisperModelArrivesCompleteWithMarkerLast() {
        FakeModelHub hub;
        // These paths must agree with the repository and file names that the recognizers use for
        // whisper-base, or the hub has nothing to answer with.
        const QString base = "/csukuangfj/sherpa-onnx-whisper-base/resolve/main/";
        hub.serve(base + "base-encoder.int8.onnx", m_big);
        hub.serve(base + "base-decoder.int8.onnx", m_big.left(1000));
        hub.serve(base + "base-tokens.txt", m_small);
        auto options = EngineSpeechRecognizers::defaultOptions();
        options.download.hub = hub.url();
        EngineSpeechRecognizers recognizers(options);
        Progress progress;
        // This goes through the recognizers and not through download(), so the target folder, the
        // file list and the marker are their choice and are checked as such.
        auto folder = await<QString>([&](auto done) {
            recognizers.downloadWhisperModel("whisper-base", recognizers.whisperModelRepository(),
                                             progress.handler(), done);
        });
        // The optional is empty when the wait ran out, so it is tested before the result inside
        // it; errorText copes with both cases.
        QVERIFY2(folder && folder->ok(), errorText(folder).constData());
        QCOMPARE(folder->value(), QDir(recognizers.whisperModelFolder()).filePath("whisper-base"));
        QVERIFY(progress.onlyGrowsToOne());
        QVERIFY(QFile::exists(QDir(folder->value()).filePath(marker)));
        QCOMPARE(contentsOf(QDir(folder->value()).filePath("base-encoder.int8.onnx")), m_big);
        QVERIFY(partsIn(folder->value()).isEmpty());
        // Without this, the check on the next line would pass even if the hub had not been asked
        // at all.
        QVERIFY(!hub.requests().isEmpty());
        QVERIFY(onlyUnpackedBytesAsked(hub));
    }

    void unknownModelIsRefused() {
        EngineSpeechRecognizers recognizers;
        auto folder = await<QString>([&](auto done) {
            recognizers.downloadWhisperModel(
                "whisper-huge", recognizers.whisperModelRepository(), [](double) {}, done);
        });
        QVERIFY(folder && !folder->ok());
        // The variant has to be named in the message, so a plain connection error would not pass
        // for a refusal.
        QVERIFY(folder->error().description.contains("whisper-huge"));
    }

    void resumesOnlyWhereTheServerAgrees_data() {
        QTest::addColumn<int>("stale");      // bytes of an older part already on disk
        QTest::addColumn<QString>("answer"); // how the hub answers the first request
        QTest::addColumn<QByteArrayList>("ranges");
        // This is "bytes=204800-", the request that continues after an answer dropped halfway
        // through m_big.
        const QByteArray half = "bytes=" + QByteArray::number(m_big.size() / 2) + "-";
        QTest::newRow("dropped connection") << 0 << "drop" << QByteArrayList{"", half};
        // The hub sends the whole file in spite of the range. The 100000 old bytes must be
        // replaced by that answer, not extended with it, and no second request is needed.
        QTest::newRow("range ignored") << 100000 << "ignore" << QByteArrayList{"bytes=100000-"};
        // The second range starts at 204800, not at 304800: the old 100000 bytes were discarded
        // when the whole file began to arrive, so only new bytes count towards the part.
        QTest::newRow("range ignored, then dropped")
            << 100000 << "ignore+drop" << QByteArrayList{"bytes=100000-", half};
        // An answer for another range than the one asked cannot be joined to the part, so the next
        // request starts over without a range.
        QTest::newRow("wrong range") << 100000 << "wrong" << QByteArrayList{"bytes=100000-", ""};
    }
    void resumesOnlyWhereTheServerAgrees() {
        QFETCH(int, stale);
        QFETCH(QString, answer);
        QFETCH(QByteArrayList, ranges);
        FakeModelHub hub;
        hub.serve(path("big.onnx"), m_big);
        hub.serve(path("small.txt"), m_small);
        // The answer is searched for words, so "ignore+drop" registers two faults for the same
        // path.
        if (answer.contains("ignore")) {
            hub.misbehave(path("big.onnx"), FakeModelHub::Fault::ignoreRange);
        }
        if (answer.contains("wrong")) {
            hub.misbehave(path("big.onnx"), FakeModelHub::Fault::wrongRange);
        }
        if (answer.contains("drop")) {
            hub.misbehave(path("big.onnx"), FakeModelHub::Fault::dropHalfway);
        }
        const QString folder = m_home->filePath("resume-" + answer);
        QVERIFY(QDir().mkpath(folder));
        if (stale > 0) {
            // Bytes of some other file: a restart must not keep any of them.
            QFile part(QDir(folder).filePath("big.onnx.part"));
            QVERIFY(part.open(QIODevice::WriteOnly));
            QCOMPARE(part.write(randomBytes(stale)), stale);
        }
        Progress progress;
        auto result = download(hub, model(), folder, progress);
        QVERIFY2(result && result->ok(), errorText(result).constData());
        QVERIFY(progress.onlyGrowsToOne());
        QCOMPARE(contentsOf(QDir(folder).filePath("big.onnx")), m_big);
        QVERIFY(partsIn(folder).isEmpty());
        QVERIFY(QFile::exists(QDir(folder).filePath(marker)));
        QByteArrayList asked;
        // The size is asked for with HEAD on the same path, so the method has to be compared too.
        for (const auto& request : hub.requests()) {
            if (request.method == "GET" && request.path == path("big.onnx")) {
                asked.append(request.range);
            }
        }
        // The whole list is compared, so one request too many fails the test just like a wrong
        // range.
        QCOMPARE(asked, ranges);
        QVERIFY(onlyUnpackedBytesAsked(hub));
    }

    void interruptedAnswerIsResumedWhereItEnded_data() {
        QTest::addColumn<int>("cut");       // body bytes sent before the connection ends
        QTest::addColumn<bool>("noLength"); // the answer names no length: its end looks like the file's
        QTest::addColumn<bool>("largeFile");
        const int size = m_big.size();
        // Even a single byte is kept: the second request is "bytes=1-".
        QTest::newRow("first byte") << 1 << false << false;
        // 409599 bytes arrive and the connection then closes. With no length in the answer this
        // looks like a normal end, so the missing byte shows only against the size learned
        // beforehand.
        QTest::newRow("last byte missing, no length") << size - 1 << true << false;
        QTest::newRow("early, no length, large file") << 1000 << true << true;
        QTest::newRow("halfway, large file") << size / 2 << false << true;
    }
    void interruptedAnswerIsResumedWhereItEnded() {
        QFETCH(int, cut);
        QFETCH(bool, noLength);
        QFETCH(bool, largeFile);
        FakeModelHub hub;
        hub.serve(path("big.onnx"), m_big,
                  largeFile ? FakeModelHub::Storage::largeFile : FakeModelHub::Storage::repository);
        hub.serve(path("small.txt"), m_small);
        // The bytes of a large file are fetched from its store path, so both the fault and the
        // count of requests have to use that path.
        const QString served = largeFile ? FakeModelHub::storePath(path("big.onnx")) : path("big.onnx");
        // Only the first answer is cut, after `cut` bytes, so the request that resumes can finish
        // the file.
        hub.misbehave(served, FakeModelHub::Fault::dropAfter, 1, cut);
        if (noLength) {
            hub.misbehave(served, FakeModelHub::Fault::noLength);
        }
        // The folder is not created here, so the downloader has to make it.
        const QString folder = m_home->filePath("interrupted-" + QString(QTest::currentDataTag()));
        Progress progress;
        auto result = download(hub, model(), folder, progress);
        QVERIFY2(result && result->ok(), errorText(result).constData());
        QVERIFY(progress.onlyGrowsToOne());
        QCOMPARE(contentsOf(QDir(folder).filePath("big.onnx")), m_big);
        QVERIFY(QFile::exists(QDir(folder).filePath(marker)));
        QVERIFY(partsIn(folder).isEmpty());
        QCOMPARE(rangesAsked(hub, served), (QByteArrayList{"", "bytes=" + QByteArray::number(cut) + "-"}));
    }

    void damagedPartIsFetchedAgainFromTheStart_data() {
        QTest::addColumn<int>("kept"); // bytes of the part, one of them wrong
        QTest::addColumn<QByteArrayList>("ranges");
        // The wrong byte, at index 33333, lies in the kept part. The rest is fetched from 100000
        // on, the hash of the whole file then fails, and a second request starts from the first
        // byte.
        QTest::newRow("resumed") << 100000 << QByteArrayList{"bytes=100000-", ""};
        // The part already has all 409600 bytes, so there is nothing to resume. Its hash fails
        // before any request for the bytes, and one full fetch replaces it.
        QTest::newRow("whole length") << int(m_big.size()) << QByteArrayList{""};
    }
    void damagedPartIsFetchedAgainFromTheStart() {
        QFETCH(int, kept);
        QFETCH(QByteArrayList, ranges);
        FakeModelHub hub;
        // For a large file the hub names a hash, without which a wrong byte in a part of plausible
        // length would go unnoticed.
        hub.serve(path("big.onnx"), m_big, FakeModelHub::Storage::largeFile);
        hub.serve(path("small.txt"), m_small);
        const QString folder = folderWithPart("damaged-" + QString::number(kept), damaged(m_big.left(kept)));
        QVERIFY(!folder.isEmpty());
        Progress progress;
        auto result = download(hub, model(), folder, progress);
        QVERIFY2(result && result->ok(), errorText(result).constData());
        QVERIFY(progress.onlyGrowsToOne());
        QCOMPARE(contentsOf(QDir(folder).filePath("big.onnx")), m_big);
        QVERIFY(partsIn(folder).isEmpty());
        QCOMPARE(rangesAsked(hub, FakeModelHub::storePath(path("big.onnx"))), ranges);
    }

    void fileFailingItsHashAgainIsReported_data() {
        QTest::addColumn<int>("kept"); // bytes of a part already there
        QTest::addColumn<QByteArrayList>("ranges");
        // All the bytes came from this download, so a failed hash is final and no second fetch is
        // expected.
        QTest::newRow("fresh") << 0 << QByteArrayList{""};
        // After a resumed download the old part may be to blame, so one fetch from the start is
        // allowed before the failure is reported.
        QTest::newRow("resumed, then fetched again") << 100000 << QByteArrayList{"bytes=100000-", ""};
    }
    void fileFailingItsHashAgainIsReported() {
        QFETCH(int, kept);
        QFETCH(QByteArrayList, ranges);
        FakeModelHub hub;
        // The store holds other bytes than the hub names the hash of.
        hub.serve(path("big.onnx"), m_big, FakeModelHub::Storage::largeFile, damaged(m_big));
        hub.serve(path("small.txt"), m_small);
        // The kept bytes are sound. The store's wrong byte is at 136533, beyond the first 100000,
        // so it comes with the resumed rest and again with the full fetch.
        const QString folder = folderWithPart("hash-fails-" + QString::number(kept), m_big.left(kept));
        QVERIFY(!folder.isEmpty());
        Progress progress;
        auto result = download(hub, model(), folder, progress);
        QVERIFY(result);
        QVERIFY(!result->ok());
        QVERIFY2(result->error().description.contains("a file arrived incomplete or damaged."),
                 errorText(result).constData());
        QVERIFY(!QFile::exists(QDir(folder).filePath(marker)));
        QVERIFY(!QFile::exists(QDir(folder).filePath("big.onnx")));
        // Bytes that failed the hash must not stay as a part, or the next run would build on them.
        QVERIFY(partsIn(folder).isEmpty());
        QCOMPARE(rangesAsked(hub, FakeModelHub::storePath(path("big.onnx"))), ranges);
    }

    // A file in place, left by an earlier run without the marker or by a
    // model that fails to load and is downloaded again: one of another size
    // than the hub's, or whose bytes fail the hash it names, is fetched again;
    // a sound one is kept.
    void fileInPlaceIsMeasuredAgainstTheHub_data() {
        QTest::addColumn<bool>("hashNamed");
        QTest::addColumn<QByteArray>("inPlace");
        QTest::addColumn<bool>("fetched");
        // The hub names no hash in this row, so the length alone, 409599 against 409600, must give
        // the file away.
        QTest::newRow("one byte short") << false << m_big.chopped(1) << true;
        // The length is right here, so only the hash named by the hub can reveal the damage.
        QTest::newRow("damaged, of the right size") << true << damaged(m_big) << true;
        QTest::newRow("sound") << true << m_big << false;
    }
    void fileInPlaceIsMeasuredAgainstTheHub() {
        QFETCH(bool, hashNamed);
        QFETCH(QByteArray, inPlace);
        QFETCH(bool, fetched);
        FakeModelHub hub;
        hub.serve(path("big.onnx"), m_big, hashNamed ? FakeModelHub::Storage::largeFile : FakeModelHub::Storage::repository);
        hub.serve(path("small.txt"), m_small);
        const QString folder = folderWith(QStringLiteral("in-place-") + QTest::currentDataTag(), "big.onnx", inPlace);
        QVERIFY(!folder.isEmpty());
        Progress progress;
        auto result = download(hub, model(), folder, progress);
        QVERIFY2(result && result->ok(), errorText(result).constData());
        QCOMPARE(contentsOf(QDir(folder).filePath("big.onnx")), m_big);
        QVERIFY(QFile::exists(QDir(folder).filePath(marker)));
        const QString source = hashNamed ? FakeModelHub::storePath(path("big.onnx")) : path("big.onnx");
        // A sound file causes no GET for its bytes. One that fails is replaced by a single fetch.
        QCOMPARE(rangesAsked(hub, source).size(), fetched ? 1 : 0);
    }

    void leftoverOfTheWrongSizeIsCheckedLikeAnyDownload() {
        // The catalogue gives the size but no hash; the hub names the hash, and
        // its store holds other bytes of that size.
        FakeModelHub hub;
        hub.serve(path("big.onnx"), m_big, FakeModelHub::Storage::largeFile, damaged(m_big));
        hub.serve(path("small.txt"), m_small);
        auto catalogue = model();
        // The catalogue's size fits the bytes in the store as well, so size checks alone would
        // accept the damaged file. The 1000 bytes in place force a fetch, and its result must be
        // held against the hub's hash.
        catalogue.files[0].size = m_big.size();
        const QString folder = folderWith("wrong-size-leftover", "big.onnx", m_big.left(1000));
        QVERIFY(!folder.isEmpty());
        Progress progress;
        auto result = download(hub, catalogue, folder, progress);
        QVERIFY(result);
        QVERIFY(!result->ok());
        QVERIFY2(result->error().description.contains("a file arrived incomplete or damaged."),
                 errorText(result).constData());
        // The old file of 1000 bytes must be gone too: nothing may remain under the final name
        // after the failure.
        QVERIFY(!QFile::exists(QDir(folder).filePath("big.onnx")));
        QVERIFY(!QFile::exists(QDir(folder).filePath(marker)));
    }

    void sizeRequestIsTriedAgain_data() {
        QTest::addColumn<FakeModelHub::Fault>("fault");
        QTest::addColumn<int>("times");
        // Twice: the network layer itself may send a request again once after a closed connection.
        QTest::newRow("dropped") << FakeModelHub::Fault::dropHalfway << 2;
        // One unanswered request is enough here: the downloader's own time limit ends it, and the
        // next request is answered.
        QTest::newRow("unanswered") << FakeModelHub::Fault::silent << 1;
    }
    void sizeRequestIsTriedAgain() {
        QFETCH(FakeModelHub::Fault, fault);
        QFETCH(int, times);
        FakeModelHub hub;
        hub.serve(path("big.onnx"), m_big);
        hub.serve(path("small.txt"), m_small);
        // The fault is limited to HEAD, so the GET that fetches the file is not disturbed.
        hub.misbehave(path("big.onnx"), fault, times, 500, "HEAD");
        const QString folder = m_home->filePath("size-again-" + QString(QTest::currentDataTag()));
        Progress progress;
        auto result = download(hub, model(), folder, progress);
        QVERIFY2(result && result->ok(), errorText(result).constData());
        QVERIFY(progress.onlyGrowsToOne());
        QCOMPARE(contentsOf(QDir(folder).filePath("big.onnx")), m_big);
        const auto heads = std::count_if(hub.requests().begin(), hub.requests().end(), [](const auto& r) {
            return r.method == "HEAD" && r.path == path("big.onnx");
        });
        // Each faulty answer costs one request and the last one succeeds: 2 + 1 = 3 for "dropped",
        // 1 + 1 = 2 for "unanswered".
        QCOMPARE(heads, times + 1);
    }

    void secondRequestForTheSameModelJoinsTheFirst() {
        FakeModelHub hub;
        hub.serve(path("big.onnx"), m_big);
        hub.serve(path("small.txt"), m_small);
        ModelDownloadOptions options;
        options.hub = hub.url();
        // Both requests must go to the same downloader to be joined, so the download() helper,
        // which makes a new one per call, cannot be used.
        std::unique_ptr<ModelDownloader, void (*)(ModelDownloader*)> downloader(
            new ModelDownloader(options), [](ModelDownloader* gone) { gone->deleteLater(); });
        downloader->moveToThread(m_engineThread.thread());
        const QString folder = m_home->filePath("joined");
        Progress first;
        Progress second;
        std::mutex mutex;
        std::optional<Result<QString>> firstResult;
        // The wait ends with the second request's answer. The first one's answer is stored apart,
        // under the mutex, because it may come on another thread.
        auto secondResult = await<QString>([&](auto done) {
            // The two requests are made back to back without waiting in between, so that the
            // second finds the first still under way.
            downloader->download(model(), folder, marker, first.handler(), [&](Result<QString> r) {
                std::lock_guard lock(mutex);
                firstResult = std::move(r);
            });
            downloader->download(model(), folder, marker, second.handler(), done);
        });
        QVERIFY2(secondResult && secondResult->ok(), errorText(secondResult).constData());
        // The second answer may come before the first, so the first is waited for separately
        // before its value is read.
        QVERIFY(QTest::qWaitFor([&] {
            std::lock_guard lock(mutex);
            return firstResult.has_value();
        }));
        std::lock_guard lock(mutex);
        QVERIFY(firstResult->ok());
        QVERIFY(first.onlyGrowsToOne());
        QVERIFY(second.onlyGrowsToOne());
        const auto gets = std::count_if(hub.requests().begin(), hub.requests().end(),
                                        [](const auto& r) { return r.method == "GET"; });
        // Two files with one GET each. Two separate downloads would have asked for each file
        // twice.
        QCOMPARE(gets, 2);
    }

    void presentParakeetModelIsNotFetchedAgain() {
        FakeModelHub hub;
        auto options = EngineSpeechRecognizers::defaultOptions();
        options.download.hub = hub.url();
        EngineSpeechRecognizers recognizers(options);
        const QString folder = recognizers.parakeetFolder();
        // Checked before anything is written, so that the test cannot fill the user's real model
        // folder.
        QVERIFY(folder.startsWith(m_home->path()));
        QVERIFY(QDir().mkpath(folder));
        for (const auto& file : ModelCatalogue::parakeet().files) {
            QFile sparse(QDir(folder).filePath(file.name));
            // Resizing gives each file its catalogue size without writing its data. Every
            // catalogue entry must therefore have a size. The contents are zeros, so the model
            // counts as present by names and sizes, not by its bytes.
            QVERIFY(sparse.open(QIODevice::WriteOnly) && sparse.resize(*file.size));
        }
        auto result = await<QString>([&](auto done) { recognizers.downloadParakeetModels(false, done); });
        QVERIFY2(result && result->ok(), errorText(result).constData());
        QCOMPARE(result->value(), folder);
        // Not even a size request is made when all files are in place.
        QVERIFY(hub.requests().isEmpty());
        // The test did not write this file: it is added for a complete model even though nothing
        // was fetched.
        QVERIFY(QFile::exists(QDir(folder).filePath("download-complete")));
        // Loading succeeds with files full of zeros, so the model data is not parsed at this step.
        auto models = await<ParakeetModels>([&](auto done) { recognizers.loadParakeetModels(folder, done); });
        QVERIFY(models && models->ok());
        QCOMPARE(models->value().folder, folder);
    }

    // A hub that refuses the connection: the user reads what to do, the log
    // what the network said, and neither the host nor Qt's words reach the text.
    void aRefusedConnectionIsToldInPlainWords() {
        // Listening for a moment yields a port that was free. Once it is closed again, a
        // connection to it is refused. The port number has to be read before closing, as it is
        // gone afterwards.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const QUrl hub(QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort()));
        closed.close();
        LoggedLines log;
        Progress progress;
        const auto result = downloadFrom(hub, model(), m_home->filePath("refused"), progress);
        QVERIFY(result && !result->ok());
        // The whole text is compared, so a host name or a network error added anywhere in it would
        // fail the test.
        QCOMPARE(result->error().description,
                 QStringLiteral("The model could not be downloaded: the connection to the download server failed. "
                                "Check the internet connection, then try again."));
        QVERIFY2(log.contains(QStringLiteral("Connection refused")), log.lines().join('\n').constData());
    }

    void failureLeavesNoModel_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("resumable");
        // What the user reads is plain; what the server or the files said is in the log.
        QTest::addColumn<QString>("logged");
        QTest::newRow("server error") << "status"
                                      << "the download server did not send it. Try again later." << false
                                      << "the server answered HTTP 503";
        // Half the file has arrived when the answer stops, so its part is worth keeping for the
        // next run.
        QTest::newRow("stall") << "stall"
                               << "Download stalled. Please try again." << true << "Download stalled.";
        // The part file is expected here too, although the request for the file got no answer.
        QTest::newRow("no answer") << "silent"
                                   << "could not be reached within 2 seconds. Check the internet connection, "
                                      "then try again."
                                   << true << "could not be reached within 2 seconds";
        // The failure comes before the file itself is asked for, so there is no part to keep.
        QTest::newRow("no answer to the size request") << "silent size"
                                                       << "could not be reached within 2 seconds." << false
                                                       << "could not be reached within 2 seconds";
        QTest::newRow("size mismatch") << "size"
                                       << "a file arrived incomplete or damaged. Try again." << false
                                       << "big.onnx has 409600 bytes, 409605 were expected";
        QTest::newRow("checksum") << "checksum"
                                  << "a file arrived incomplete or damaged. Try again." << false
                                  << "big.onnx does not match its checksum";
        QTest::newRow("disk full") << "disk"
                                   << "The model could not be saved on this computer. Check that the disk has free "
                                      "space"
                                   << false << "The model could not be saved: ";
    }
    void failureLeavesNoModel() {
        QFETCH(QString, failure);
        QFETCH(QString, message);
        QFETCH(bool, resumable);
        QFETCH(QString, logged);
        // Set up before the download so that the lines logged during it are caught.
        LoggedLines log;
        FakeModelHub hub;
        hub.serve(path("big.onnx"), m_big);
        hub.serve(path("small.txt"), m_small);
        auto catalogue = model();
        const QString folder = m_home->filePath("fails-" + failure);
        QDir().mkpath(folder);
        if (failure == "status") {
            hub.misbehave(path("big.onnx"), FakeModelHub::Fault::status, 3, 503);
        } else if (failure == "stall") {
            // Three faulty answers outlast the tries of the first run. After them the hub answers
            // normally, which lets the second run below succeed with the same hub.
            hub.misbehave(path("big.onnx"), FakeModelHub::Fault::stallHalfway, 3);
        } else if (failure == "silent") {
            hub.misbehave(path("big.onnx"), FakeModelHub::Fault::silent, 3);
        } else if (failure == "silent size") {
            hub.misbehave(path("big.onnx"), FakeModelHub::Fault::silent, 3, 500, "HEAD");
        } else if (failure == "size") {
            // The catalogue now expects 409605 bytes while the hub has 409600, so the two can
            // never agree.
            catalogue.files[0].size = m_big.size() + 5;
        } else if (failure == "checksum") {
            // A well-formed SHA-256 value of other data: the file arrives in full and fails at the
            // comparison.
            catalogue.files[0].sha256 = QCryptographicHash::hash("other", QCryptographicHash::Sha256).toHex();
        } else if (failure == "disk") {
            // Every write to this device fails as if the disk were full. The link has the part's
            // name, so the downloader's own writes run into it.
            QVERIFY(QFile::link("/dev/full", QDir(folder).filePath("big.onnx.part")));
        }
        Progress progress;
        auto result = download(hub, catalogue, folder, progress);
        QVERIFY(result);
        QVERIFY(!result->ok());
        QVERIFY2(result->error().description.contains(message), errorText(result).constData());
        // Folder and file names mean nothing to the user and belong in the log, which the next
        // check looks at.
        QVERIFY2(!result->error().description.contains(folder) && !result->error().description.contains("big.onnx"),
                 errorText(result).constData());
        QVERIFY2(log.contains(logged), log.lines().join('\n').constData());
        QVERIFY(!QFile::exists(QDir(folder).filePath(marker)));
        QVERIFY(!QFile::exists(QDir(folder).filePath("big.onnx")));
        if (!resumable) {
            QVERIFY(partsIn(folder).isEmpty());
            return;
        }
        // The part stays only to be resumed: the next run picks it up.
        QCOMPARE(partsIn(folder), QStringList{"big.onnx.part"});
        // Remembers how many requests the first run made, so that those of the second can be
        // looked at on their own.
        const qsizetype requests = hub.requests().size();
        Progress again;
        result = download(hub, catalogue, folder, again);
        QVERIFY2(result && result->ok(), errorText(result).constData());
        QVERIFY(again.onlyGrowsToOne());
        QVERIFY(partsIn(folder).isEmpty());
        QVERIFY(QFile::exists(QDir(folder).filePath(marker)));
        // Only the stalled download had received bytes, so only there must the second run ask for
        // a range. After a silent hub there is nothing to continue from.
        if (failure == "stall") {
            const auto later = hub.requests().mid(requests);
            const auto get =
                std::find_if(later.begin(), later.end(), [](const auto& r) { return r.method == "GET"; });
            QVERIFY(get != later.end() && get->range.startsWith("bytes="));
        }
    }
};

QTEST_GUILESS_MAIN(tst_ModelDownloader)
#include "tst_ModelDownloader.moc"
