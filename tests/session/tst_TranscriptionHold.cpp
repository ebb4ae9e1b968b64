#include "session/TranscriptionHold.h"

#include <QTest>

using Facts = TranscriptionHold::Facts;
using Remedy = TranscriptionHold::Remedy;

Q_DECLARE_METATYPE(Facts)

// Why a recording meeting's words wait, and what the user is told to do.
class tst_TranscriptionHold : public QObject {
    Q_OBJECT
private slots:
    void holdsOnlyWhileTheModelCannotTranscribe_data() {
        QTest::addColumn<Facts>("facts");
        QTest::addColumn<bool>("held");
        QTest::addColumn<int>("remedy");
        QTest::addColumn<QStringList>("says");
        const QString tiny = QStringLiteral("whisper-tiny");
        const QString failure = QStringLiteral("Failed to load model: No Whisper model was found in /models/tiny.");
        QTest::newRow("Whisper not on disk")
            << Facts{TranscriptionMethod::whisperKit, tiny, {QStringLiteral("whisper-base")}, {}, false, {}} << true
            << int(Remedy::download)
            << QStringList{QStringLiteral("\u201cwhisper-tiny\u201d is not on this computer"),
                           QStringLiteral("Settings \u203a Transcription"), QStringLiteral("sound is kept")};
        QTest::newRow("Whisper on disk, failing to load")
            << Facts{TranscriptionMethod::whisperKit, tiny, {tiny}, {}, false, failure} << true << int(Remedy::retry)
            << QStringList{QStringLiteral("\u201cwhisper-tiny\u201d is on this computer but could not be loaded"),
                           failure, QStringLiteral("Try Again")};
        QTest::newRow("Parakeet failing to download")
            << Facts{TranscriptionMethod::fluidAudio, tiny, {}, {}, false,
                     QStringLiteral("Failed to load Parakeet model: network error")}
            << true << int(Remedy::retry)
            << QStringList{QStringLiteral("Parakeet model could not be downloaded or loaded"),
                           QStringLiteral("network error"), QStringLiteral("Try Again")};
        QTest::newRow("Whisper downloading") << Facts{TranscriptionMethod::whisperKit, tiny, {}, {tiny}, false, {}}
                                             << false << 0 << QStringList{};
        QTest::newRow("Whisper on disk, loading")
            << Facts{TranscriptionMethod::whisperKit, tiny, {tiny}, {}, false, {}} << false << 0 << QStringList{};
        QTest::newRow("Whisper loaded") << Facts{TranscriptionMethod::whisperKit, tiny, {}, {}, true, {}} << false
                                        << 0 << QStringList{};
        QTest::newRow("Parakeet loading") << Facts{TranscriptionMethod::fluidAudio, tiny, {}, {}, false, {}} << false
                                          << 0 << QStringList{};
        QTest::newRow("OpenAI") << Facts{TranscriptionMethod::openAI, tiny, {}, {}, false, QStringLiteral("old")}
                                << false << 0 << QStringList{};
    }
    void holdsOnlyWhileTheModelCannotTranscribe() {
        QFETCH(Facts, facts);
        QFETCH(bool, held);
        QFETCH(int, remedy);
        QFETCH(QStringList, says);
        const QUuid meeting = QUuid::createUuid();
        const auto hold = TranscriptionHold::of(meeting, facts);
        QCOMPARE(hold.has_value(), held);
        if (!hold)
            return;
        QCOMPARE(hold->meeting, meeting);
        QCOMPARE(int(hold->remedy), remedy);
        QVERIFY2(hold->text.startsWith(QStringLiteral("This meeting's words are not being transcribed")),
                 qPrintable(hold->text));
        for (const QString& part : says)
            QVERIFY2(hold->text.contains(part), qPrintable(hold->text));
    }
};

QTEST_APPLESS_MAIN(tst_TranscriptionHold)
#include "tst_TranscriptionHold.moc"
