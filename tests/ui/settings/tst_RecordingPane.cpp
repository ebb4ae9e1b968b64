/*
 * Drives the recording pane's two pickers, chunk length and markdown debounce, and checks what
 * they show against what the settings hold. The picker tests open the pane through m_screen, with
 * an optional step that prepares the testbed first, then read or pick entries and look in the
 * defaults, in a second reading of the same file, or at the recorder's own rule for the chunk
 * length. The label tests need no screen, as they call static functions of the pane. After a
 * change made outside the pane, runPostedWork() has to come before the picker is read.
 */
#include "ui/settings/RecordingPane.h"

#include "ShownSettings.h"

#include "ai/StoredCredentials.h"
#include "platform/SettingsFileWriter.h"
#include "ui/settings/SettingsLockNotice.h"

#include <QComboBox>
#include <QTest>

// The recording pane in the settings screen, shown offscreen over a temporary
// settings file and a real recording manager.
class tst_RecordingPane : public QObject {
    Q_OBJECT
private:
    // Holds the testbed of the current test; the helpers below reach through it, so they need a
    // show() first.
    ShownSettings m_screen;

    QComboBox* chunkPicker() { return m_screen.child<QComboBox>("chunkDurationPicker"); }
    QComboBox* debouncePicker() { return m_screen.child<QComboBox>("markdownDebouncePicker"); }
    UserDefaults& defaults() { return m_screen.bed->defaults(); }

    static QStringList texts(QComboBox* picker) {
        QStringList result;
        for (int i = 0; i < picker->count(); ++i)
            result.append(picker->itemText(i));
        return result;
    }

private slots:
    // A skip in initTestCase() makes Qt Test pass over the whole class, so none of the tests runs
    // outside the private session.
    void initTestCase() {
        if (!inPrivateTestSession())
            QSKIP("needs the private keyring of scripts/with-test-services");
    }

    // Runs after each test function and each data row, so no row sees the settings of the one
    // before.
    void cleanup() { m_screen.bed.reset(); }

    // The wording changes at 60: 59 is still given in seconds, and 120 reads "1 minute" as well,
    // since the label does not count minutes.
    void labels_data() {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("label");
        QTest::newRow("5") << 5 << "5 seconds";
        QTest::newRow("30") << 30 << "30 seconds";
        QTest::newRow("59") << 59 << "59 seconds";
        QTest::newRow("60") << 60 << "1 minute";
        QTest::newRow("above a minute") << 120 << "1 minute";
    }
    void labels() {
        QFETCH(int, seconds);
        QFETCH(QString, label);
        QCOMPARE(RecordingPane::chunkDurationLabel(seconds), label);
    }

    void debounceLabels_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("label");
        QTest::newRow("off") << 0.0 << "Off (instant)";
        QTest::newRow("0.05") << 0.05 << "0.05 seconds";
        QTest::newRow("two decimals") << 0.1 << "0.10 seconds";
        QTest::newRow("0.25") << 0.25 << "0.25 seconds";
    }
    void debounceLabels() {
        QFETCH(double, seconds);
        QFETCH(QString, label);
        QCOMPARE(RecordingPane::markdownDebounceLabel(seconds), label);
    }

    void thePickersOfferTheLists() {
        m_screen.show(SettingsPane::recording);
        QCOMPARE(texts(chunkPicker()),
                 (QStringList{"5 seconds", "10 seconds", "20 seconds", "30 seconds", "1 minute"}));
        QCOMPARE(texts(debouncePicker()),
                 (QStringList{"Off (instant)", "0.05 seconds", "0.10 seconds", "0.15 seconds", "0.25 seconds"}));
        // With no debounce stored, the picker starts on the entry for zero.
        QCOMPARE(debouncePicker()->currentText(), QStringLiteral("Off (instant)"));
    }

    // Nothing stored: the picker shows the length the recorder will use, and nothing is written.
    void anAbsentChunkLengthShowsTheRecordersOwn_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("shown");
        QTest::newRow("OpenAI") << "OpenAI API" << "10 seconds";
        QTest::newRow("Whisper") << "Whisper (Local)" << "10 seconds";
        QTest::newRow("Parakeet") << "Parakeet (Local)" << "30 seconds";
        // Without a method or a key the recorder starts with Parakeet.
        QTest::newRow("first start") << "" << "30 seconds";
    }
    void anAbsentChunkLengthShowsTheRecordersOwn() {
        QFETCH(QString, method);
        QFETCH(QString, shown);
        // The method is set before the pane is shown, so the first text in the picker already
        // depends on it. The row without a method leaves the manager as the testbed made it.
        m_screen.show(SettingsPane::recording, [&](SettingsTestbed& bed) {
            if (!method.isEmpty())
                bed.restartRecordingManager(method);
        });
        QCOMPARE(chunkPicker()->currentText(), shown);
        // std::nullopt stands for no stored length, so this is the manager's fallback for the
        // method in use: 10 for the first two rows, 30 for the others. The entry's data must hold
        // the same seconds as its text.
        const int used = RecordingManager::chunkDurationSeconds(std::nullopt,
                                                                m_screen.bed->recordingManager->transcriptionMethod());
        QCOMPARE(chunkPicker()->currentData().toInt(), used);
        QVERIFY(!defaults().contains(QStringLiteral("chunkDurationSeconds")));
        // A second UserDefaults on the same path checks the file side, where the line before asks
        // the live object.
        QVERIFY(!UserDefaults(SettingsFileWriter::shared(), defaults().filePath())
                     .contains(QStringLiteral("chunkDurationSeconds")));
    }

    void anAbsentChunkLengthFollowsTheEngine() {
        m_screen.show(SettingsPane::recording,
                      [](SettingsTestbed& bed) { bed.restartRecordingManager(QStringLiteral("OpenAI API")); });
        QCOMPARE(chunkPicker()->currentText(), QStringLiteral("10 seconds"));
        // Switching from OpenAI to fluidAudio moves the fallback from 10 to 30 seconds while the
        // pane is open; the picker must follow without storing a value.
        m_screen.bed->recordingManager->setTranscriptionMethod(TranscriptionMethod::fluidAudio);
        runPostedWork();
        QCOMPARE(chunkPicker()->currentText(), QStringLiteral("30 seconds"));
        QVERIFY(!defaults().contains(QStringLiteral("chunkDurationSeconds")));
    }

    void storedValuesShowAsStored() {
        m_screen.show(SettingsPane::recording, [](SettingsTestbed& bed) {
            bed.defaults().set(QStringLiteral("chunkDurationSeconds"), 60);
            bed.defaults().set(QStringLiteral("editor.markdownDebounceSeconds"), 0.15);
        });
        QCOMPARE(chunkPicker()->currentText(), QStringLiteral("1 minute"));
        QCOMPARE(debouncePicker()->currentText(), QStringLiteral("0.15 seconds"));
        // A value written elsewhere shows at once.
        defaults().set(QStringLiteral("chunkDurationSeconds"), 5);
        runPostedWork();
        QCOMPARE(chunkPicker()->currentText(), QStringLiteral("5 seconds"));
    }

    void aPickStoresAtOnceAndTheRecorderUsesIt() {
        m_screen.show(SettingsPane::recording);
        ShownSettings::choose(chunkPicker(), QStringLiteral("20 seconds"));
        ShownSettings::choose(debouncePicker(), QStringLiteral("0.05 seconds"));
        const UserDefaults reread(SettingsFileWriter::shared(), defaults().filePath());
        QCOMPARE(reread.number(QStringLiteral("chunkDurationSeconds")), std::optional<double>(20));
        QCOMPARE(reread.number(QStringLiteral("editor.markdownDebounceSeconds")), std::optional<double>(0.05));
        // The fallback for fluidAudio is 30, so 20 can only come from the stored pick.
        QCOMPARE(RecordingManager::chunkDurationSeconds(reread.integerValue(QStringLiteral("chunkDurationSeconds")),
                                                        TranscriptionMethod::fluidAudio),
                 20);
    }

    void itStaysEditableWhileRecording() {
        // The recording is on before the pane is built, and the pick at the end shows that a
        // choice is still stored, as 60 for "1 minute".
        m_screen.show(SettingsPane::recording, [](SettingsTestbed& bed) { bed.isRecording = true; });
        QVERIFY(chunkPicker()->isEnabled());
        QVERIFY(debouncePicker()->isEnabled());
        ShownSettings::choose(chunkPicker(), QStringLiteral("1 minute"));
        QCOMPARE(defaults().number(QStringLiteral("chunkDurationSeconds")), std::optional<double>(60));
    }
};

QTEST_MAIN(tst_RecordingPane)
#include "tst_RecordingPane.moc"
