/*
 * Tests reading a SHA-256 out of the two tags of a hub's answer, hashing a file on disk and
 * checking a file against a known hash. One digest, that of "model bytes", is the reference for
 * both the tags built and the files written. Files live in a temporary home made once before the
 * first test. The check answers through a callback, so its test runs the event loop until the
 * answer is in.
 */
#include "speech/ModelFileHash.h"
#include "support/TemporaryHome.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTest>
#include <QThread>

#include <memory>
#include <optional>

namespace {

// toHex gives 64 lower-case digits, the form the returned hashes are compared with; that is why
// the upper-case row still expects this value.
const QByteArray sha256 = QCryptographicHash::hash("model bytes", QCryptographicHash::Sha256).toHex();

} // namespace

// The hash a hub announces and the check of a finished file against it.
class tst_ModelFileHash : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TemporaryHome> m_home;

    // The data row's name goes into the file name, as in "file-one byte changed", so rows do not
    // share a file. An empty result means that opening or writing failed. The QFile closes, and so
    // flushes, when it leaves scope, before the caller uses the path.
    QString fileHolding(const QByteArray& bytes) const {
        const QString path = m_home->filePath(QStringLiteral("file-") + QTest::currentDataTag());
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() ? path : QString();
    }

private slots:
    void initTestCase() { m_home = std::make_unique<TemporaryHome>(); }

    void announcedHashComesFromASha256Tag_data() {
        QTest::addColumn<QByteArray>("linked");
        QTest::addColumn<QByteArray>("etag");
        QTest::addColumn<QByteArray>("hash");
        const QByteArray other = QCryptographicHash::hash("other", QCryptographicHash::Sha256).toHex();
        // Only 40 digits long: as the linked tag it is passed over in favour of the entity tag,
        // and on its own it yields an empty hash.
        const QByteArray sha1 = QCryptographicHash::hash("x", QCryptographicHash::Sha1).toHex();
        QTest::newRow("linked, quoted") << '"' + sha256 + '"' << QByteArray() << sha256;
        QTest::newRow("linked first") << sha256 << '"' + other + '"' << sha256;
        QTest::newRow("upper case") << '"' + sha256.toUpper() + '"' << QByteArray() << sha256;
        QTest::newRow("only the entity tag") << QByteArray() << '"' + sha256 + "\"  " << sha256;
        QTest::newRow("linked is a SHA-1") << '"' + sha1 + '"' << '"' + sha256 + '"' << sha256;
        QTest::newRow("weak tag") << QByteArray() << "W/\"" + sha256 + '"' << QByteArray();
        QTest::newRow("SHA-1") << QByteArray() << '"' + sha1 + '"' << QByteArray();
        QTest::newRow("one digit too many") << QByteArray() << sha256 + "0" << QByteArray();
        QTest::newRow("no tags") << QByteArray() << QByteArray() << QByteArray();
    }
    void announcedHashComesFromASha256Tag() {
        QFETCH(QByteArray, linked);
        QFETCH(QByteArray, etag);
        QFETCH(QByteArray, hash);
        QCOMPARE(ModelFileHash::announced(linked, etag), hash);
    }

    void checkTellsWhetherTheFileMatches_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("present");
        QTest::addColumn<bool>("matches");
        QTest::newRow("same bytes") << QByteArray("model bytes") << true << true;
        QTest::newRow("one byte changed") << QByteArray("model bytez") << true << false;
        QTest::newRow("empty file") << QByteArray() << true << false;
        QTest::newRow("missing file") << QByteArray() << false << false;
    }
    void checkTellsWhetherTheFileMatches() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, present);
        QFETCH(bool, matches);
        const QString path = present ? fileHolding(bytes) : m_home->filePath("missing");
        // Without this stop, a failed write could let a row that expects false pass for the wrong
        // reason.
        QVERIFY(!path.isEmpty());
        QObject context;
        std::optional<bool> answer;
        QThread* answeredOn = nullptr;
        ModelFileHash::check(path, sha256, &context, [&](bool result) {
            answer = result;
            answeredOn = QThread::currentThread();
        });
        QVERIFY(QTest::qWaitFor([&] { return answer.has_value(); }));
        QCOMPARE(*answer, matches);
        // The context was created on the test's own thread, so the callback has to run there too.
        QCOMPARE(answeredOn, context.thread());
    }

    void hashOfAFileOnDisk() {
        const QString path = fileHolding("model bytes");
        QVERIFY(!path.isEmpty());
        QCOMPARE(ModelFileHash::of(path), sha256);
        QCOMPARE(ModelFileHash::of(m_home->filePath("missing")), QByteArray());
    }
};

QTEST_GUILESS_MAIN(tst_ModelFileHash)
#include "tst_ModelFileHash.moc"
