/*
 * Checks the rules of a single note and its helpers without opening a database: which title is
 * displayed, what makes two notes equal, how durations and times are written, and which summary
 * prompt applies. Most tests feed rows from a _data function through one call and compare the
 * result. The prompt test also writes a settings file below the temporary home.
 */
#include "store/IsoDate.h"
#include "store/Note.h"

#include "platform/SettingsFileWriter.h"
#include "platform/UserDefaults.h"
#include "support/TemporaryHome.h"

#include <QSet>
#include <QTest>

class tst_Note : public QObject {
    Q_OBJECT
private:
    TemporaryHome m_home;

private slots:
    // A heading counts when it is the first line that is not empty, starts with one sign and a
    // space, and has text after it. In every other case the stored title is shown.
    void displayTitle_data() {
        QTest::addColumn<QString>("formattedNotes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no AI notes") << "" << "Stored title";
        QTest::newRow("heading after empty lines") << "\n\n# Weekly sync  \nmore" << "Weekly sync";
        QTest::newRow("level two heading") << "\n\n## Weekly sync  \nmore" << "Stored title";
        QTest::newRow("no space after sign") << "#Weekly sync\nmore" << "Stored title";
        QTest::newRow("blank heading") << "#   \nmore" << "Stored title";
        QTest::newRow("heading not first") << "intro\n# Weekly sync" << "Stored title";
    }
    void displayTitle() {
        QFETCH(QString, formattedNotes);
        QFETCH(QString, expected);
        Note note;
        note.title = QStringLiteral("Stored title");
        note.formattedNotes = formattedNotes;
        QCOMPARE(note.displayTitle(), expected);
        // The displayed title is worked out on reading and leaves the stored one alone.
        QCOMPARE(note.title, QStringLiteral("Stored title"));
    }

    void equalityAndHashUseIdAlone() {
        Note a;
        a.title = QStringLiteral("one");
        Note b = a;
        b.title = QStringLiteral("two");
        b.rawTranscript = QStringLiteral("different");
        QVERIFY(a == b);
        QCOMPARE(qHash(a), qHash(b));
        // The set drops b as a duplicate although its title and transcript differ, because hash
        // and equality both look at the id.
        QCOMPARE(QSet<Note>({a, b}).size(), 1);
        // As equality looks at the id alone, this also shows that each default Note gets an id of
        // its own.
        QVERIFY(!(a == Note()));
    }

    // Below an hour the form is minutes and seconds, from 3600 on hours and minutes. 3661 is one
    // hour and 61 seconds, so "1h 01m" with the last second dropped; 90061 is 25 hours and 61
    // seconds, as hours do not roll over into days.
    void formatMeetingDuration_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << 0.0 << "0s";
        QTest::newRow("cut toward zero") << 59.9 << "59s";
        QTest::newRow("one minute") << 60.0 << "1m 00s";
        QTest::newRow("minutes and seconds") << 307.0 << "5m 07s";
        QTest::newRow("last minute") << 3599.0 << "59m 59s";
        QTest::newRow("one hour") << 3600.0 << "1h 00m";
        QTest::newRow("seconds dropped") << 3659.0 << "1h 00m";
        QTest::newRow("hour and minute") << 3661.0 << "1h 01m";
        QTest::newRow("hours not capped") << 90061.0 << "25h 01m";
    }
    void formatMeetingDuration() {
        QFETCH(double, seconds);
        QFETCH(QString, expected);
        // The leading colons pick the global function; the bare name would mean this test method.
        QCOMPARE(::formatMeetingDuration(seconds), expected);
    }

    void defaultTemplateShape() {
        // Length and line count are pinned, so any edit of the template has to change these two
        // numbers as well.
        QCOMPARE(defaultSummaryPromptTemplate.size(), 772);
        QCOMPARE(defaultSummaryPromptTemplate.split(QLatin1Char('\n')).size(), 24);
        for (const char* placeholder :
             {"{{meeting_title}}", "{{date}}", "{{duration}}", "{{transcript}}", "{{user_notes}}"})
            QVERIFY(defaultSummaryPromptTemplate.contains(QLatin1String(placeholder)));
    }

    void resolvedSummaryPromptTemplate_data() {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<QString>("expected");
        // Undefined stands for a key that is not in the settings at all, which the test brings
        // about by removing it.
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << defaultSummaryPromptTemplate;
        QTest::newRow("empty") << QJsonValue("") << defaultSummaryPromptTemplate;
        QTest::newRow("blank") << QJsonValue(" \n\t ") << defaultSummaryPromptTemplate;
        // Blank text is judged by its trimmed form, but text that counts is returned with its
        // outer spaces and line break.
        QTest::newRow("kept unchanged") << QJsonValue("  Mine {{transcript}}\n") << "  Mine {{transcript}}\n";
    }
    void resolvedSummaryPromptTemplate() {
        QFETCH(QJsonValue, stored);
        QFETCH(QString, expected);
        UserDefaults defaults(SettingsFileWriter::shared(), m_home.filePath("prompt.json"));
        if (stored.isUndefined())
            defaults.remove(QStringLiteral("defaultSystemPrompt"));
        else
            defaults.set(QStringLiteral("defaultSystemPrompt"), stored);
        QCOMPARE(::resolvedSummaryPromptTemplate(defaults), expected);
    }

    void timesAreWholeSecondsInUtc() {
        // 11:30 at an offset of 7200 seconds is 09:30 in UTC, and the 456 milliseconds are cut
        // off.
        const auto time = QDateTime(QDate(2024, 5, 1), QTime(11, 30, 0, 456), Qt::OffsetFromUTC, 7200);
        QCOMPARE(IsoDate::format(time), QStringLiteral("2024-05-01T09:30:00Z"));
        QCOMPARE(IsoDate::parse(QStringLiteral("2024-05-01T09:30:00Z")),
                 std::optional(QDateTime(QDate(2024, 5, 1), QTime(9, 30), Qt::UTC)));
    }

    void unreadableTimes_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("no zone") << "2024-05-01T09:30:00";
        QTest::newRow("fractional seconds") << "2024-05-01T09:30:00.250Z";
        QTest::newRow("date only") << "2024-05-01";
        QTest::newRow("garbage") << "yesterday";
        QTest::newRow("impossible date") << "2024-02-31T09:30:00Z";
        QTest::newRow("impossible hour") << "2024-05-01T24:30:00Z";
        // A number parser that allows a leading sign would read "+3" as 3 minutes, so each place
        // must be checked for a digit.
        QTest::newRow("sign among the digits") << "2024-05-01T09:+3:00Z";
    }
    void unreadableTimes() {
        QFETCH(QString, text);
        QVERIFY(!IsoDate::parse(text));
        // One second of slack on either side, since the time read may be cut to a whole second and
        // so lie just before the call.
        const auto before = QDateTime::currentDateTimeUtc().addSecs(-1);
        const auto read = IsoDate::parseOrNow(text);
        QVERIFY(read >= before && read <= QDateTime::currentDateTimeUtc().addSecs(1));
    }
};

QTEST_GUILESS_MAIN(tst_Note)
#include "tst_Note.moc"
