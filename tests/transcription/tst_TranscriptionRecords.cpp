/*
 * Pins down the text forms that transcription data takes outside the program's own types: result
 * ids, the JSON of stored results, the names of the transcription methods, error messages and the
 * body of a Whisper response. Most tests are table driven, with a _data function giving the rows
 * and the function of the same name checking one row per run. The exact strings matter here, since
 * a changed spelling, key or order fails a test.
 */
#include "transcription/OpenAIWhisperResponse.h"
#include "transcription/TranscriptionError.h"
#include "transcription/TranscriptionMethod.h"
#include "transcription/TranscriptionResult.h"

#include <QTest>

class tst_TranscriptionRecords : public QObject {
    Q_OBJECT
private slots:
    void identity_data();
    void identity();
    void encodesInFieldOrderAndDecodesWithWholeSeconds();
    void decodingFailsForTheWholeArray_data();
    void decodingFailsForTheWholeArray();
    void methodFromRawValue_data();
    void methodFromRawValue();
    void errorDescriptions_data();
    void errorDescriptions();
    void whisperResponse_data();
    void whisperResponse();
};

// An id is the index, the source and the word eager or final, joined by hyphens. Two results that
// differ in one of these three therefore get different ids, whatever their text or time.
void tst_TranscriptionRecords::identity_data() {
    QTest::addColumn<qint64>("index");
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("eager");
    QTest::addColumn<QString>("id");
    QTest::newRow("eager system") << qint64(3) << "system" << true << "3-system-eager";
    QTest::newRow("final mic") << qint64(0) << "mic" << false << "0-mic-final";
    QTest::newRow("cloud") << qint64(7) << "combined" << false << "7-combined-final";
}

void tst_TranscriptionRecords::identity() {
    QFETCH(qint64, index);
    QFETCH(QString, source);
    QFETCH(bool, eager);
    QFETCH(QString, id);
    const TranscriptionResult result{
        QStringLiteral("any"), QDateTime::currentDateTimeUtc(), false, index, source, eager};
    QCOMPARE(result.id(), id);
}

// Encodes one result, checks the raw JSON, then decodes it and compares field by field. The time
// carries 750 milliseconds on purpose: the encoder drops them, so 09:15:00.750 is written as
// 09:15:00Z.
void tst_TranscriptionRecords::encodesInFieldOrderAndDecodesWithWholeSeconds() {
    const QDateTime time(QDate(2025, 3, 4), QTime(9, 15, 0, 750), Qt::UTC);
    // The two flags have opposite values, so mixing up isPartial and isEager would show. The
    // quotes in the text check that it survives escaping.
    const TranscriptionResult result{
        QStringLiteral("Hello \"there\""), time, true, 12, QStringLiteral("mic"), false};
    const QByteArray json = TranscriptionResult::encodeArray({result});

    // The keys are searched with their quotation marks, so a bare word inside a value cannot be
    // taken for a key.
    const QList<QByteArray> keys{"\"text\"",       "\"timestamp\"", "\"isPartial\"",
                                 "\"chunkIndex\"", "\"source\"",    "\"isEager\""};
    // Each key must start after the one before it. A missing key gives -1 from indexOf, which is
    // not greater than any value last can have, so absence fails as well as wrong order.
    qsizetype last = -1;
    for (const auto& key : keys) {
        const qsizetype at = json.indexOf(key);
        QVERIFY2(at > last, key.constData());
        last = at;
    }
    QVERIFY(json.contains("\"2025-03-04T09:15:00Z\""));
    // JSON escapes line breaks inside strings, so a raw one shows that the output is laid out over
    // several lines.
    QVERIFY(json.contains('\n'));

    const auto decoded = TranscriptionResult::decodeArray(json);
    QVERIFY(decoded.ok());
    QCOMPARE(decoded.value().size(), 1);
    const auto& back = decoded.value().first();
    QCOMPARE(back.text, result.text);
    // The decoded time equals the original less its 750 milliseconds, so a round trip is not exact
    // below a second.
    QCOMPARE(back.timestamp, time.addMSecs(-750));
    QCOMPARE(back.isPartial, true);
    QCOMPARE(back.chunkIndex, qint64(12));
    QCOMPARE(back.source, QStringLiteral("mic"));
    QCOMPARE(back.isEager, false);
    // An empty list must survive the round trip too, as an array with no elements.
    QCOMPARE(TranscriptionResult::decodeArray(TranscriptionResult::encodeArray({})).value().size(), 0);
}

void tst_TranscriptionRecords::decodingFailsForTheWholeArray_data() {
    QTest::addColumn<QByteArray>("second");
    // Has all six fields with the right types, plus an extra key that decoding must tolerate.
    const QByteArray good =
        R"({"text":"a","timestamp":"2025-03-04T09:15:00Z","isPartial":false,"chunkIndex":1,)"
        R"("source":"system","isEager":false,"extra":1})";
    QTest::newRow("unknown key is ignored") << good;
    QTest::newRow("lacks isEager") << QByteArray(R"({"text":"a","timestamp":"2025-03-04T09:15:00Z",)"
                                                 R"("isPartial":false,"chunkIndex":1,"source":"system"})");
    // Types are not converted: "1" is no index here, and 0 is no boolean in the next row.
    QTest::newRow("index is text") << QByteArray(
        R"({"text":"a","timestamp":"2025-03-04T09:15:00Z",)"
        R"("isPartial":false,"chunkIndex":"1","source":"system","isEager":false})");
    QTest::newRow("partial is a number")
        << QByteArray(R"({"text":"a","timestamp":"2025-03-04T09:15:00Z",)"
                      R"("isPartial":0,"chunkIndex":1,"source":"system","isEager":false})");
}

// Puts a valid record in front of the row's record. One bad element must fail the whole decode
// instead of yielding a shortened list.
void tst_TranscriptionRecords::decodingFailsForTheWholeArray() {
    QFETCH(QByteArray, second);
    const QByteArray first =
        R"({"text":"b","timestamp":"2025-03-04T09:15:00Z","isPartial":false,"chunkIndex":0,)"
        R"("source":"mic","isEager":true})";
    const auto decoded = TranscriptionResult::decodeArray("[" + first + "," + second + "]");
    // The expected outcome hangs on the row's name, so renaming the good row means changing this
    // string too.
    QCOMPARE(decoded.ok(), QByteArray(QTest::currentDataTag()) == "unknown key is ignored");
}

void tst_TranscriptionRecords::methodFromRawValue_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("method"); // -1: none
    QTest::newRow("cloud") << "OpenAI API" << int(TranscriptionMethod::openAI);
    QTest::newRow("whisper") << "Whisper (Local)" << int(TranscriptionMethod::whisperKit);
    QTest::newRow("parakeet") << "Parakeet (Local)" << int(TranscriptionMethod::fluidAudio);
    // Names match exactly: neither letter case nor surrounding blanks are forgiven.
    QTest::newRow("lower case") << "openai api" << -1;
    QTest::newRow("trailing blank") << "OpenAI API " << -1;
    QTest::newRow("empty") << "" << -1;
}

void tst_TranscriptionRecords::methodFromRawValue() {
    QFETCH(QString, text);
    QFETCH(int, method);
    const auto parsed = TranscriptionMethods::parse(text);
    // An int column can hold -1 for no method, which the enum itself could not express.
    QCOMPARE(parsed ? int(*parsed) : -1, method);
    // A name that parses must also be what rawValue writes, so that a method can be written out
    // and read back unchanged.
    if (parsed)
        QCOMPARE(TranscriptionMethods::rawValue(*parsed), text);
}

void tst_TranscriptionRecords::errorDescriptions_data() {
    QTest::addColumn<TranscriptionError>("error");
    QTest::addColumn<QString>("description");
    // Only the inner error's description reaches the message; its domain and its code 5 are left
    // out.
    QTest::newRow("network") << TranscriptionError::networkError(
                                    Error{"QNetworkReply", 5, "Connection refused"})
                             << "Network error: Connection refused";
    QTest::newRow("api") << TranscriptionError::apiError("HTTP 500: oops") << "API error: HTTP 500: oops";
    // An empty message still leaves the prefix with its trailing blank.
    QTest::newRow("api, empty") << TranscriptionError::apiError("") << "API error: ";
    QTest::newRow("key") << TranscriptionError::apiKeyMissing() << "OpenAI API key is missing";
    QTest::newRow("audio") << TranscriptionError::audioProcessingFailed() << "Failed to process audio file";
    QTest::newRow("model") << TranscriptionError::modelNotLoaded() << "Whisper model is not loaded";
    QTest::newRow("download") << TranscriptionError::modelNotDownloaded()
                              << "Whisper model is not downloaded. Please download the model first.";
    QTest::newRow("unknown") << TranscriptionError::unknownError() << "An unknown error occurred";
}

void tst_TranscriptionRecords::errorDescriptions() {
    QFETCH(TranscriptionError, error);
    QFETCH(QString, description);
    QCOMPARE(error.description(), description);
    // Converting to the general Error must keep the same wording.
    QCOMPARE(error.toError().description, description);
}

void tst_TranscriptionRecords::whisperResponse_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("decodes");
    // Keys other than text are ignored. The value has to be Hello, since the check below compares
    // each decoded row with that word.
    QTest::newRow("text and more") << QByteArray(R"({"text":"Hello","duration":3.2,"language":"en"})")
                                   << true;
    QTest::newRow("text is a number") << QByteArray(R"({"text":3})") << false;
    QTest::newRow("no text") << QByteArray(R"({"words":[]})") << false;
    QTest::newRow("not json") << QByteArray("Hello") << false;
}

void tst_TranscriptionRecords::whisperResponse() {
    QFETCH(QByteArray, body);
    QFETCH(bool, decodes);
    const auto response = OpenAIWhisperResponse::decode(body);
    QCOMPARE(response.ok(), decodes);
    // The value is read only after a successful decode; the failing rows have none to compare.
    if (decodes)
        QCOMPARE(response.value().text, QStringLiteral("Hello"));
}

QTEST_GUILESS_MAIN(tst_TranscriptionRecords)
#include "tst_TranscriptionRecords.moc"
