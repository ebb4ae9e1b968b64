/*
 * Checks how the flags of a model become what its card shows, without a widget or a model. flags()
 * builds the input, from table columns or from the bits of a number, and each _data() function
 * feeds the test of the same name. Title, detail, symbol and color follow from one state, whose
 * order of precedence the first two tests pin down; button and badge are worked out from the flags
 * themselves and have their own table. Fixed badge texts and the percentage come last.
 */
#include "ui/settings/WhisperModelStatus.h"

#include "ui/components/Color.h"

#include <QTest>

using namespace WhisperModelStatus;

// Lets the enums be table columns for addColumn() and QFETCH; the macro has to stand outside any
// namespace and before the first use.
Q_DECLARE_METATYPE(WhisperModelStatus::Action)
Q_DECLARE_METATYPE(WhisperModelStatus::Badge)
Q_DECLARE_METATYPE(WhisperModelStatus::State)

namespace {
// The parameters run from the highest bit of the tables to the lowest. loadFailed keeps the value
// Flags gives it, and the test that needs it sets it afterwards.
Flags flags(bool downloaded, bool downloading, bool loaded, bool loading) {
    Flags result;
    result.isDownloaded = downloaded;
    result.isDownloading = downloading;
    result.isLoaded = loaded;
    result.isLoading = loading;
    return result;
}
} // namespace

// What the Whisper model card shows for every combination of its four flags.
class tst_WhisperModelStatus : public QObject {
    Q_OBJECT
private slots:
    void theFirstStateThatHoldsDecides_data() {
        QTest::addColumn<int>("bits"); // downloaded, downloading, loaded, loading
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QColor>("color");
        const QString downloading = "Keep going, this downloads once and stays on this computer.";
        const QString preparing = "Almost there. Whisper is loading the selected model.";
        // Every combination: the first of downloading, loading, loaded, downloaded wins.
        for (int bits = 0; bits < 16; ++bits) {
            // The highest bit is downloaded, the lowest loading: 10 is 1010, so downloaded and
            // loaded.
            const bool downloaded = bits & 8, isDownloading = bits & 4, loaded = bits & 2, loading = bits & 1;
            // Padded so that each row's name shows all four flags: 5 becomes "101", then "0101".
            const QByteArray row = QByteArray::number(bits, 2).rightJustified(4, '0');
            // The order of these branches is the expected precedence. 13 (1101) is downloaded,
            // downloading and loading, and shows the download; 11 (1011) is loaded but loading
            // again, and shows "Preparing Tiny"; 10 (1010) is ready. Downloading takes eight of
            // the rows, loading four, loaded two, and one each is left for downloaded and for no
            // flag at all.
            if (isDownloading)
                QTest::newRow(row) << bits << "Downloading Tiny" << downloading << "arrow.down.circle.fill"
                                   << Color::primaryAccent();
            else if (loading)
                QTest::newRow(row) << bits << "Preparing Tiny" << preparing << "hourglass.circle.fill"
                                   << Color::primaryAccent();
            else if (loaded)
                QTest::newRow(row) << bits << "Tiny is ready" << "Local transcription can run offline with this model."
                                   << "checkmark.circle.fill" << Color::success();
            else if (downloaded)
                QTest::newRow(row) << bits << "Tiny is downloaded"
                                   << "The model files are on disk and will load when Whisper needs them."
                                   << "internaldrive.fill" << Color::secondaryText();
            else
                QTest::newRow(row) << bits << "Tiny needs a one-time download"
                                   << "Download the selected model to enable on-device transcription."
                                   << "icloud.and.arrow.down.fill" << Color::primaryAccent();
        }
    }
    void theFirstStateThatHoldsDecides() {
        QFETCH(int, bits);
        QFETCH(QString, title);
        QFETCH(QString, detail);
        QFETCH(QString, symbol);
        QFETCH(QColor, color);
        const State shown = state(flags(bits & 8, bits & 4, bits & 2, bits & 1));
        // The namespace has to be spelled out: the fetched title, detail, symbol and color hide
        // the functions of the same names.
        QCOMPARE(WhisperModelStatus::title(shown, QStringLiteral("Tiny")), title);
        QCOMPARE(WhisperModelStatus::detail(shown), detail);
        QCOMPARE(WhisperModelStatus::symbol(shown), symbol);
        QCOMPARE(WhisperModelStatus::color(shown), color);
    }

    // A failed load of a model on disk says so instead of promising the load; a
    // model not on disk keeps its download, and a running or finished one wins.
    void aFailedLoadShowsUntilAnotherOutcome_data() {
        QTest::addColumn<int>("bits"); // downloaded, downloading, loaded, loading
        QTest::addColumn<State>("shown");
        // Only this row has files on disk with nothing running or loaded, so only here does the
        // failure show.
        QTest::newRow("on disk") << 0b1000 << State::failed;
        QTest::newRow("not on disk") << 0b0000 << State::needsDownload;
        QTest::newRow("downloading") << 0b0100 << State::downloading;
        QTest::newRow("loading") << 0b1001 << State::preparing;
        QTest::newRow("loaded") << 0b1010 << State::ready;
    }
    void aFailedLoadShowsUntilAnotherOutcome() {
        QFETCH(int, bits);
        QFETCH(State, shown);
        Flags given = flags(bits & 8, bits & 4, bits & 2, bits & 1);
        given.loadFailed = true;
        QCOMPARE(state(given), shown);
        if (shown != State::failed)
            return;
        QCOMPARE(title(shown, QStringLiteral("Tiny")), QStringLiteral("Tiny could not be loaded"));
        QCOMPARE(detail(shown), QStringLiteral("Its files may be damaged. Download it again, which replaces them, or "
                                               "choose another model."));
        QCOMPARE(symbol(shown), QStringLiteral("exclamationmark.triangle.fill"));
        QCOMPARE(color(shown), Color::error());
        // Its download is offered again, and files that fail to load get no badge.
        QCOMPARE(action(given), Action::downloadAgain);
        // The same flags without loadFailed are the "downloaded" row of buttonAndBadge_data(),
        // with refresh and downloadedHere, so the failure changes both.
        QCOMPARE(badge(given), Badge::none);
    }

    // The button is gone while a download runs and while a model on disk loads; otherwise it
    // offers refresh for files on disk and download for none. The badge for offline use depends on
    // loaded alone, so it stays during a reload, during a new download and with no files on disk;
    // downloadedHere needs files on disk with nothing running or loaded. The offline badge turns
    // from success to primaryAccent while work goes on.
    void buttonAndBadge_data() {
        QTest::addColumn<bool>("downloaded");
        QTest::addColumn<bool>("downloading");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<Action>("action");
        QTest::addColumn<Badge>("badge");
        QTest::addColumn<QColor>("badgeColor");
        // An invalid QColor for the rows without a badge, where no color is compared.
        const QColor none;
        QTest::newRow("nothing yet") << false << false << false << false << Action::download << Badge::none << none;
        QTest::newRow("loading, not on disk")
            << false << false << false << true << Action::download << Badge::none << none;
        QTest::newRow("downloading") << false << true << false << false << Action::none << Badge::none << none;
        QTest::newRow("downloaded") << true << false << false << false << Action::refresh << Badge::downloadedHere
                                    << Color::secondaryText();
        QTest::newRow("downloaded, loading") << true << false << false << true << Action::none << Badge::none << none;
        QTest::newRow("ready") << true << false << true << false << Action::refresh
                               << Badge::readyForOfflineTranscription << Color::success();
        QTest::newRow("loaded and loading") << true << false << true << true << Action::none
                                            << Badge::readyForOfflineTranscription << Color::primaryAccent();
        QTest::newRow("loaded, downloading again") << true << true << true << false << Action::none
                                                   << Badge::readyForOfflineTranscription << Color::primaryAccent();
        QTest::newRow("loaded, not on disk") << false << false << true << false << Action::download
                                             << Badge::readyForOfflineTranscription << Color::success();
    }
    void buttonAndBadge() {
        QFETCH(bool, downloaded);
        QFETCH(bool, downloading);
        QFETCH(bool, loaded);
        QFETCH(bool, loading);
        QFETCH(Action, action);
        QFETCH(Badge, badge);
        QFETCH(QColor, badgeColor);
        const Flags given = flags(downloaded, downloading, loaded, loading);
        QCOMPARE(WhisperModelStatus::action(given), action);
        QCOMPARE(WhisperModelStatus::badge(given), badge);
        if (badge != Badge::none)
            QCOMPARE(WhisperModelStatus::badgeColor(badge, given), badgeColor);
    }

    void badgeTexts() {
        QCOMPARE(badgeText(Badge::readyForOfflineTranscription), QStringLiteral("Ready for offline transcription"));
        QCOMPARE(badgeSymbol(Badge::readyForOfflineTranscription), QStringLiteral("bolt.fill"));
        QCOMPARE(badgeText(Badge::downloadedHere), QStringLiteral("Downloaded to this computer"));
        QCOMPARE(badgeSymbol(Badge::downloadedHere), QStringLiteral("checkmark"));
    }

    // The fraction is cut off, not rounded, so 0.999 stays at 99% and does not pass for a finished
    // download.
    void progressIsTruncated_data() {
        QTest::addColumn<float>("progress");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing") << 0.0f << "0% downloaded";
        QTest::newRow("almost") << 0.999f << "99% downloaded";
        QTest::newRow("just under a half") << 0.4999f << "49% downloaded";
        // The float nearest 0.29 is about 0.28999999. Times 100 in double that is 28.999999 and
        // would be cut to 28; in float the product rounds to 29, the number expected here.
        QTest::newRow("0.29 as it comes") << 0.29f << "29% downloaded";
        QTest::newRow("done") << 1.0f << "100% downloaded";
    }
    void progressIsTruncated() {
        QFETCH(float, progress);
        QFETCH(QString, text);
        QCOMPARE(progressText(progress), text);
    }
};

QTEST_MAIN(tst_WhisperModelStatus)
#include "tst_WhisperModelStatus.moc"
