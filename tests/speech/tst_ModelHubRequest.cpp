/*
 * Checks the request built for one model file and the verdict on whether a partial answer may be
 * appended, without opening a connection. Both tests are table-driven: Qt Test calls each `_data`
 * method first, then the method it is named after once per row, and that method fetches its
 * columns by name.
 */
#include "speech/ModelHubRequest.h"

#include <QNetworkRequest>
#include <QTest>
#include <QUrl>

// The hub's file addresses and the check that a partial answer continues our file.
class tst_ModelHubRequest : public QObject {
    Q_OBJECT
private slots:
    void addressesTheFileAndAsksForItsOwnBytes_data() {
        QTest::addColumn<QString>("hub");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QByteArray>("range");
        // Offset 0 asks for the whole file, so the row expects no Range header; the next row's
        // 100000 gives an open-ended "bytes=100000-".
        QTest::newRow("whole file") << "http://127.0.0.1:8080" << qint64(0)
                                    << "http://127.0.0.1:8080/owner/model/resolve/main/big.onnx" << QByteArray();
        QTest::newRow("resumed") << "http://127.0.0.1:8080" << qint64(100000)
                                 << "http://127.0.0.1:8080/owner/model/resolve/main/big.onnx"
                                 << QByteArray("bytes=100000-");
        // The hub's own path has to stay in front of the model's: "/hf" comes before
        // "/owner/model".
        QTest::newRow("mirror under a path") << "https://mirror.example/hf" << qint64(0)
                                             << "https://mirror.example/hf/owner/model/resolve/main/big.onnx"
                                             << QByteArray();
    }
    void addressesTheFileAndAsksForItsOwnBytes() {
        QFETCH(QString, hub);
        QFETCH(qint64, offset);
        QFETCH(QString, url);
        QFETCH(QByteArray, range);
        const QNetworkRequest request =
            ModelHubRequest::forFile(QUrl(hub), QStringLiteral("owner/model"), QStringLiteral("big.onnx"), offset);
        QCOMPARE(request.url().toString(), url);
        QCOMPARE(request.rawHeader("Range"), range);
        // rawHeader() returns an empty array both for an absent header and for an empty one; only
        // this check tells them apart.
        QCOMPARE(request.hasRawHeader("Range"), !range.isEmpty());
        // A compressed answer's length and ranges would not be the file's.
        QCOMPARE(request.rawHeader("Accept-Encoding"), QByteArray("identity"));
    }

    void partialAnswerMustContinueOurFile_data() {
        QTest::addColumn<QByteArray>("contentRange");
        QTest::addColumn<bool>("rest");
        QTest::newRow("the rest") << QByteArray("bytes 100-999/1000") << true;
        QTest::newRow("another start") << QByteArray("bytes 0-999/1000") << false;
        QTest::newRow("another file's length") << QByteArray("bytes 100-1999/2000") << false;
        // With "*" as the total there is nothing to compare with the expected length, so the
        // answer is refused although its start fits.
        QTest::newRow("length unknown") << QByteArray("bytes 100-999/*") << false;
        QTest::newRow("unsatisfiable") << QByteArray("bytes */1000") << false;
        QTest::newRow("missing") << QByteArray() << false;
        QTest::newRow("trailing text") << QByteArray("bytes 100-999/1000x") << false;
    }
    void partialAnswerMustContinueOurFile() {
        QFETCH(QByteArray, contentRange);
        QFETCH(bool, rest);
        // Every row is judged for a file of 1000 bytes that continues at byte 100, so "bytes
        // 100-999/1000" brings exactly the 900 bytes left.
        QCOMPARE(ModelHubRequest::isRestOfFile(contentRange, 100, 1000), rest);
    }
};

QTEST_GUILESS_MAIN(tst_ModelHubRequest)
#include "tst_ModelHubRequest.moc"
