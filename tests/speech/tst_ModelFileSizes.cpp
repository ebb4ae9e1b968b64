/*
 * Tests how the sizes and hashes of a model's files are learned before a download, with a fake
 * hub, a temporary folder and a catalogue entry as the inputs. Each test sets up what the hub
 * serves or how it misbehaves, runs the question through one helper that waits for the callback,
 * then compares the answer. Counting the HEAD requests the hub received shows whether a file was
 * asked about, asked about again or left alone. Hub and folder are new for each test and data row,
 * so counts and leftovers do not carry over.
 */
#include "speech/ModelCatalogue.h"
#include "speech/ModelDownloader.h"
#include "speech/ModelFileSizes.h"
#include "speech/ModelFolder.h"
#include "support/FakeModelHub.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <optional>

namespace {

// The owner and model here have to match the "owner/model" of the catalogue entries below, or the
// hub would be serving a path that is never requested.
QString hubPath(const QString& file) {
    return "/owner/model/resolve/main/" + file;
}

QByteArray sha256(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

bool write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// Lets the type be stored in a QVariant, which is how a test data column holds its values.
Q_DECLARE_METATYPE(FakeModelHub::Storage)

// What a model's files will be before any is fetched, learned from the
// catalogue or from a hub on 127.0.0.1, and how asking fails.
class tst_ModelFileSizes : public QObject {
    Q_OBJECT
private:
    QNetworkAccessManager m_network;
    std::optional<QTemporaryDir> m_dir;
    std::optional<FakeModelHub> m_hub;

    // Runs one question to its end. An empty optional means that no answer came within 60 seconds
    // or that the callback ran more than once; a failure reported by the code under test comes
    // back as a Result holding an error. Callers therefore test the optional before they look at
    // ok().
    std::optional<Result<ModelFileSizes::Announced>> learn(const CatalogueModel& model, int attempts = 3,
                                                           int connectTimeoutMs = 30000) {
        ModelDownloadOptions options;
        options.hub = m_hub->url();
        options.attempts = attempts;
        options.connectTimeoutMs = connectTimeoutMs;
        const ModelFolder folder(m_dir->path());
        ModelFileSizes sizes(&m_network, options, model, folder);
        std::optional<Result<ModelFileSizes::Announced>> result;
        int calls = 0;
        sizes.learn([&](Result<ModelFileSizes::Announced> answer) {
            ++calls;
            result = std::move(answer);
        });
        if (!QTest::qWaitFor([&] { return result.has_value(); }, 60000))
            return std::nullopt;
        // Gives a wrongly repeated callback that is already queued the chance to run and be
        // counted.
        QCoreApplication::processEvents();
        return calls == 1 ? result : std::nullopt;
    }

    // Counts since the start of the current test, including requests the hub left unanswered or
    // refused.
    qsizetype headRequests(const QString& file) const {
        return std::count_if(m_hub->requests().begin(), m_hub->requests().end(), [&](const auto& request) {
            return request.method == "HEAD" && request.path == hubPath(file);
        });
    }

private slots:
    void init() {
        m_dir.emplace();
        m_hub.emplace();
    }

    void cleanup() {
        m_hub.reset();
        m_dir.reset();
    }

    // A repository file names its length but no content hash; the hub's
    // redirect for a large file names both.
    void theHubAnnouncesSizeAndHash_data() {
        QTest::addColumn<FakeModelHub::Storage>("storage");
        QTest::addColumn<bool>("hashKnown");
        QTest::newRow("repository file") << FakeModelHub::Storage::repository << false;
        QTest::newRow("large file") << FakeModelHub::Storage::largeFile << true;
    }
    void theHubAnnouncesSizeAndHash() {
        QFETCH(FakeModelHub::Storage, storage);
        QFETCH(bool, hashKnown);
        const QByteArray body(5000, 'x');
        m_hub->serve(hubPath("encoder.onnx"), body, storage);
        const auto result = learn({"owner/model", {{"encoder.onnx", {}, {}}}});
        QVERIFY(result && result->ok());
        QCOMPARE(result->value().sizes, QList<qint64>{5000});
        // An unknown hash is an empty entry rather than a missing one, so the list still has one
        // entry per file.
        QCOMPARE(result->value().hashes, QList<QByteArray>{hashKnown ? sha256(body) : QByteArray()});
    }

    // The catalogue's size and hash stand; a file in place of that size needs
    // no question, and one of another size is a leftover.
    void theCatalogueDecidesAndLeftoversGo() {
        const QByteArray tokens(300, 't');
        // The hub could answer for this file as well, so it is the request count of 0 below, not a
        // failed request, that shows it was never asked.
        m_hub->serve(hubPath("tokens.txt"), tokens);
        m_hub->serve(hubPath("decoder.onnx"), QByteArray(700, 'd'));
        QVERIFY(write(QDir(m_dir->path()).filePath("tokens.txt"), tokens));
        QVERIFY(write(QDir(m_dir->path()).filePath("decoder.onnx"), QByteArray(10, 'd')));
        const QByteArray known = sha256(tokens);
        // tokens.txt is in place with its 300 bytes and a known hash. decoder.onnx has 10 bytes on
        // disk against 700 in the catalogue and no hash, so its leftover goes and the hub is asked
        // once.
        const auto result = learn({"owner/model", {{"tokens.txt", 300, known}, {"decoder.onnx", 700, {}}}});
        QVERIFY(result && result->ok());
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(result->value().sizes, (QList<qint64>{300, 700}));
        QCOMPARE(result->value().hashes.value(0), known);
        QCOMPARE(headRequests("tokens.txt"), 0);
        QCOMPARE(headRequests("decoder.onnx"), 1);
        QVERIFY(QFile::exists(QDir(m_dir->path()).filePath("tokens.txt")));
        QVERIFY(!QFile::exists(QDir(m_dir->path()).filePath("decoder.onnx")));
    }

    // Silence is asked again (the second answer comes well within its time); a refusal is not.
    void aSilentHubIsAskedAgainAndARefusalFailsAtOnce() {
        m_hub->serve(hubPath("encoder.onnx"), QByteArray(100, 'e'));
        m_hub->misbehave(hubPath("encoder.onnx"), FakeModelHub::Fault::silent, 1, 500, "HEAD");
        auto result = learn({"owner/model", {{"encoder.onnx", {}, {}}}}, 3, 2000);
        QVERIFY(result && result->ok());
        QCOMPARE(result->value().sizes, QList<qint64>{100});
        QCOMPARE(headRequests("encoder.onnx"), 2);

        // The hub still holds the two earlier requests, so the total of 3 below means one new
        // request, although three attempts were allowed.
        m_hub->misbehave(hubPath("encoder.onnx"), FakeModelHub::Fault::status, 1, 503, "HEAD");
        result = learn({"owner/model", {{"encoder.onnx", {}, {}}}});
        QVERIFY(result && !result->ok());
        QCOMPARE(result->error().description,
                 QStringLiteral("The model could not be downloaded: the download server did not send it. Try again later."));
        QCOMPARE(headRequests("encoder.onnx"), 3);
    }

    void aHubSilentEveryTimeIsNamedUnreachable() {
        m_hub->serve(hubPath("encoder.onnx"), QByteArray(100, 'e'));
        m_hub->misbehave(hubPath("encoder.onnx"), FakeModelHub::Fault::silent, 2, 500, "HEAD");
        // Two attempts meet two silent answers, so none is left over. The 300 ms limit is expected
        // to read as 1 second in the message, not 0.
        const auto result = learn({"owner/model", {{"encoder.onnx", {}, {}}}}, 2, 300);
        QVERIFY(result && !result->ok());
        QCOMPARE(
            result->error().description,
            QStringLiteral("The model could not be downloaded: the download server could not be reached within 1 "
                           "seconds. Check the internet connection, then try again."));
        QCOMPARE(headRequests("encoder.onnx"), 2);
    }

    void aMissingFileIsRefused() {
        // Nothing was served under this name, and the user is to see the same text as for a 503.
        const auto result = learn({"owner/model", {{"missing.onnx", {}, {}}}});
        QVERIFY(result && !result->ok());
        QCOMPARE(result->error().description,
                 QStringLiteral("The model could not be downloaded: the download server did not send it. Try again later."));
    }
};

QTEST_MAIN(tst_ModelFileSizes)
#include "tst_ModelFileSizes.moc"
