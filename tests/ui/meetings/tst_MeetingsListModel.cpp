/*
 * Checks how the list's model turns notes into rows: meetings grouped under day headers, or search
 * hits with no headers. Tests pass notes to showDayGroups or showSearchResults, each of which
 * replaces the rows shown before, and read them back through index data, row kinds and rowOf. The
 * expected texts depend on two process-wide settings, the TZ variable and the default locale.
 * These are checked and set once before the first test, and a test that changes one puts it back
 * for those that follow.
 */
#include "ui/meetings/MeetingsListModel.h"

#include <QLocale>
#include <QScopeGuard>
#include <QSet>
#include <QTest>
#include <QTimeZone>

namespace {
// The id stays as a new Note has it, and the rowOf checks rely on it being different for each
// note.
Note noteAt(const QString& title, const QDateTime& createdAt) {
    Note note;
    note.title = title;
    note.createdAt = createdAt;
    note.updatedAt = createdAt;
    return note;
}

// Local wall-clock time of the test's fixed zone (TZ=Europe/Berlin).
QDateTime local(int year, int month, int day, int hour, int minute) {
    // Qt::LocalTime means whatever zone the process runs in, so these dates are Berlin times only
    // because initTestCase insists on that zone.
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::LocalTime);
}

QStringList rowTexts(const MeetingsListModel& model) {
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row) {
        const auto index = model.index(row);
        // Headers get a "# " prefix, so a comparison of plain strings also checks which rows are
        // headers and where they stand.
        const bool header = model.kind(row) == MeetingsListModel::RowKind::header;
        texts.append((header ? QStringLiteral("# ") : QString()) + index.data().toString());
    }
    return texts;
}
} // namespace

// Day groups and row texts of the meetings list, in Berlin time under a German
// locale: the headers stay English, the times follow the locale.
class tst_MeetingsListModel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // The zone has to come from the environment the test is started with. It is checked here
        // so that a wrong setup stops at once instead of failing later in date comparisons.
        QCOMPARE(qgetenv("TZ"), QByteArray("Europe/Berlin"));
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }

    void groupsByLocalDayNewestFirst() {
        MeetingsListModel model;
        // 23:59 and 00:01 are a day apart in Berlin though both fall on the same UTC day.
        model.showDayGroups({noteAt("Late", local(2025, 6, 4, 0, 1)), noteAt("Evening", local(2025, 6, 3, 23, 59)),
                             noteAt("Morning", local(2025, 6, 3, 8, 0))});
        // Berlin is at UTC+2 in June, so "Late" is 22:01 and "Evening" 21:59 on 3 June in UTC.
        // Grouping by UTC date would put all three under one header.
        QCOMPARE(rowTexts(model), QStringList({"# Wed, 4 June 2025", "Late", "# Tue, 3 June 2025", "Evening",
                                               "Morning"}));
    }

    void keepsTheGivenOrderWithinADay() {
        MeetingsListModel model;
        // Not newest first: the list keeps the model's order under each header.
        model.showDayGroups({noteAt("First", local(2024, 12, 1, 9, 0)), noteAt("Second", local(2024, 12, 1, 17, 0)),
                             noteAt("Older", local(2024, 11, 30, 12, 0))});
        QCOMPARE(rowTexts(model), QStringList({"# Sun, 1 December 2024", "First", "Second",
                                               "# Sat, 30 November 2024", "Older"}));
    }

    void groupsLocalDaysOfEveryLength_data() {
        QTest::addColumn<QList<QDateTime>>("created");
        QTest::addColumn<QStringList>("rows");
        // Clocks jump from 02:00 to 03:00 on 30 March, so midnight plus 24 hours is 01:00 on the
        // 31st. Measuring days as 24 hours would put the note from 00:10 on the 31st under Sunday.
        QTest::newRow("spring forward, a 23-hour day")
            << QList<QDateTime>{local(2025, 3, 31, 0, 10), local(2025, 3, 30, 23, 50), local(2025, 3, 30, 3, 10),
                                local(2025, 3, 30, 0, 20), local(2025, 3, 29, 23, 40)}
            << QStringList{"# Mon, 31 March 2025", "0", "# Sun, 30 March 2025", "1", "2", "3",
                           "# Sat, 29 March 2025", "4"};
        // The opposite case: midnight on 26 October plus 24 hours is only 23:00 on the same day,
        // so a fixed length would push the 23:59 note into Monday.
        QTest::newRow("fall back, a 25-hour day")
            << QList<QDateTime>{local(2025, 10, 27, 0, 0), local(2025, 10, 26, 23, 59), local(2025, 10, 26, 0, 0),
                                local(2025, 10, 25, 23, 59)}
            << QStringList{"# Mon, 27 October 2025", "0", "# Sun, 26 October 2025", "1", "2",
                           "# Sat, 25 October 2025", "3"};
        // A day that comes back after an older one is still one group, in the given order.
        QTest::newRow("a day listed again later")
            << QList<QDateTime>{local(2024, 12, 1, 9, 0), local(2024, 11, 30, 12, 0), local(2024, 12, 1, 17, 0),
                                local(2024, 12, 2, 8, 0)}
            << QStringList{"# Mon, 2 December 2024", "3", "# Sun, 1 December 2024", "0", "2",
                           "# Sat, 30 November 2024", "1"};
        // In Berlin 22:30 UTC is 00:30 on 4 June and 21:30 UTC is 23:30 on 3 June, so times must
        // be converted to local ones before the day is taken.
        QTest::newRow("times stored in UTC")
            << QList<QDateTime>{QDateTime(QDate(2025, 6, 3), QTime(22, 30), Qt::UTC),
                                QDateTime(QDate(2025, 6, 3), QTime(21, 30), Qt::UTC)}
            << QStringList{"# Wed, 4 June 2025", "0", "# Tue, 3 June 2025", "1"};
    }
    void groupsLocalDaysOfEveryLength() {
        QFETCH(QList<QDateTime>, created);
        QFETCH(QStringList, rows);
        // Each title is the note's position in the input, so an expected row "2" names the third
        // creation time given.
        QList<Note> notes;
        for (qsizetype i = 0; i < created.size(); ++i)
            notes.append(noteAt(QString::number(i), created.at(i)));
        MeetingsListModel model;
        model.showDayGroups(notes);
        QCOMPARE(rowTexts(model), rows);
        // Going from id to row and back to id shows that the lookup counts header rows too; an
        // index over meetings alone would be off by one or more.
        for (const auto& note : notes)
            QCOMPARE(model.idAt(model.rowOf(note.id)), note.id);
    }

    // Years of notes a few hours apart, newest first, over the zone's summer
    // time changes: each meeting sits under the header of the local day Qt
    // gives its creation time, in the zone in force when the rows are made.
    void daysFollowTheZoneInForce_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::newRow("Berlin") << QByteArray("Europe/Berlin");
        QTest::newRow("New York") << QByteArray("America/New_York");
        QTest::newRow("Lord Howe, a half-hour change") << QByteArray("Australia/Lord_Howe");
        QTest::newRow("Kolkata, a half-hour offset") << QByteArray("Asia/Kolkata");
    }
    void daysFollowTheZoneInForce() {
        QFETCH(QByteArray, zone);
        const QByteArray testZone = qgetenv("TZ");
        qputenv("TZ", zone);
        // A failing QCOMPARE returns from the function at once, so the guard is what brings the
        // Berlin zone back for the tests that follow.
        const auto restore = qScopeGuard([&] { qputenv("TZ", testZone); });
        QList<Note> notes;
        const QDateTime newest(QDate(2026, 1, 1), QTime(0, 30), Qt::UTC);
        // Steps of 5 hours 17 minutes do not divide a day evenly, so the times drift across
        // midnight from both sides. 3000 of them reach back about 660 days, into March 2024.
        for (int i = 0; i < 3000; ++i)
            notes.append(noteAt(QString::number(i), newest.addSecs(-qint64(i) * (5 * 3600 + 17 * 60))));
        MeetingsListModel model;
        model.showDayGroups(notes);
        QString header;
        QStringList headers;
        for (int row = 0; row < model.rowCount(); ++row) {
            if (model.kind(row) == MeetingsListModel::RowKind::header) {
                // The latest header is remembered and compared with each meeting below it, until
                // the next header replaces it.
                header = model.index(row).data().toString();
                headers.append(header);
                continue;
            }
            // The row's text is the note's index in the input, which leads back to the creation
            // time.
            const Note& note = notes.at(model.index(row).data().toInt());
            QCOMPARE(header, MeetingsListModel::dayHeaderTitle(note.createdAt.toLocalTime().date().startOfDay()));
        }
        // Rows without headers must number 3000, so no note is lost or shown twice.
        QCOMPARE(model.rowCount() - headers.size(), notes.size());
        // A set drops duplicates, so equal sizes mean that no day has two headers.
        QCOMPARE(QSet<QString>(headers.begin(), headers.end()).size(), headers.size());
    }

    void rowsAreFoundAfterEveryChange() {
        const Note a = noteAt("A", local(2025, 2, 2, 10, 0));
        const Note b = noteAt("B", local(2025, 2, 1, 9, 0));
        MeetingsListModel model;
        model.showDayGroups({a, b});
        // The rows are header, A, header, B, which puts B at index 3.
        QCOMPARE(model.rowOf(b.id), 3);
        // Search results have no headers, so B moves to row 0, and A, no longer shown, must give
        // -1 instead of its old row.
        model.showSearchResults({SearchResult::unfiltered(b)});
        QCOMPARE(model.rowOf(a.id), -1);
        QCOMPARE(model.rowOf(b.id), 0);
        // Back in day groups, B comes right after its header. A row remembered from either earlier
        // state, 3 or 0, would be wrong.
        model.showDayGroups({b});
        QCOMPARE(model.rowOf(b.id), 1);
        QCOMPARE(model.rowOf(a.id), -1);
    }

    void headerTitles_data() {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("title");
        QTest::newRow("no leading zero") << QDate(2025, 6, 3) << "Tue, 3 June 2025";
        QTest::newRow("December") << QDate(2024, 12, 1) << "Sun, 1 December 2024";
        QTest::newRow("summer time change") << QDate(2025, 3, 30) << "Sun, 30 March 2025";
    }
    void headerTitles() {
        QFETCH(QDate, day);
        QFETCH(QString, title);
        // The German locale is in force here, so a title that followed it would read "Juni" and
        // not "June".
        QCOMPARE(MeetingsListModel::dayHeaderTitle(day.startOfDay()), title);
    }

    void timeIsTheLocalesShortTimeOfDay() {
        MeetingsListModel model;
        model.showDayGroups({noteAt("Standup", local(2025, 1, 5, 14, 5))});
        QCOMPARE(model.index(1).data(MeetingsListModel::TimeRole).toString(), QStringLiteral("14:05"));
        // The rows are not shown again after this change, so the time has to be formatted when it
        // is asked for, not stored with the row.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        const QString american = model.index(1).data(MeetingsListModel::TimeRole).toString();
        // Only the start and end are compared, because the kind of space before "PM" depends on
        // the locale data Qt uses.
        QVERIFY2(american.startsWith(QStringLiteral("2:05")) && american.endsWith(QStringLiteral("PM")),
                 qPrintable(american));
        // Later tests expect 24-hour times such as "09:30", so the German locale has to return.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }

    void dayRowsNameUntitledMeetings() {
        MeetingsListModel model;
        const auto when = local(2025, 2, 2, 10, 0);
        // Each note is one second older than the one before it, which keeps them newest first
        // within one day.
        model.showDayGroups({noteAt("", when), noteAt("   ", when.addSecs(-1)), noteAt("<b>Plan</b>", when.addSecs(-2))});
        // Only a truly empty title gets the replacement text. Three spaces stay as they are, and
        // markup is passed on as plain characters. mid(1) skips the day's header.
        QCOMPARE(rowTexts(model).mid(1), QStringList({"Untitled Meeting", "   ", "<b>Plan</b>"}));
    }

    void searchRowsShowTheDisplayTitleAndFirstSnippet() {
        Note headed = noteAt("Stored", local(2025, 2, 2, 10, 0));
        // The heading in the notes wins over the stored title "Stored", which must not appear in
        // the search row.
        headed.formattedNotes = QStringLiteral("# Heading title\nbody");
        SearchResult withSnippets{headed.id, headed, {}};
        // Two snippets are given so that the test can tell the first from the last or from both
        // joined together.
        withSnippets.matchingSnippets = {{QUuid::createUuid(), QStringLiteral("first snippet"), {}},
                                         {QUuid::createUuid(), QStringLiteral("second snippet"), {}}};
        const Note untitled = noteAt("", local(2025, 2, 1, 10, 0));
        MeetingsListModel model;
        model.showSearchResults({withSnippets, SearchResult::unfiltered(untitled)});
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.kind(0), MeetingsListModel::RowKind::searchResult);
        QCOMPARE(model.index(0).data().toString(), QStringLiteral("Heading title"));
        QCOMPARE(model.index(0).data(MeetingsListModel::SnippetRole).toString(), QStringLiteral("first snippet"));
        // A hit keeps its empty title: no "Untitled Meeting" among search rows.
        QCOMPARE(model.index(1).data().toString(), QString());
        QCOMPARE(model.index(1).data(MeetingsListModel::SnippetRole).toString(), QString());
        QCOMPARE(model.rowOf(untitled.id), 1);
    }

    void selectionAndRecordingMarkRows() {
        const Note a = noteAt("A", local(2025, 2, 2, 10, 0));
        const Note b = noteAt("B", local(2025, 2, 2, 9, 0));
        MeetingsListModel model;
        model.showDayGroups({a, b});
        // Both marks are set after the rows exist and on different meetings, so a mix-up of the
        // two roles would show.
        model.setSelectedIds({b.id});
        model.setActiveRecordingId(a.id);
        QCOMPARE(model.index(model.rowOf(a.id)).data(MeetingsListModel::SelectedRole).toBool(), false);
        QCOMPARE(model.index(model.rowOf(b.id)).data(MeetingsListModel::SelectedRole).toBool(), true);
        QCOMPARE(model.index(model.rowOf(a.id)).data(MeetingsListModel::ActiveRecordingRole).toBool(), true);
        QCOMPARE(model.index(model.rowOf(b.id)).data(MeetingsListModel::ActiveRecordingRole).toBool(), false);
    }

    // What a screen reader says of each row: two untitled meetings read apart.
    void rowsAreReadByTitleDayTimeAndRecording() {
        const Note sync = noteAt("Weekly sync", local(2025, 6, 3, 9, 30));
        const Note first = noteAt("", local(2025, 6, 3, 9, 0));
        const Note second = noteAt("", local(2025, 6, 3, 8, 0));
        MeetingsListModel model;
        model.showDayGroups({sync, first, second});
        model.setActiveRecordingId(sync.id);
        QStringList read;
        // Starts at 1 because row 0 is the day's header.
        for (int row = 1; row < model.rowCount(); ++row)
            read.append(model.index(row).data(Qt::AccessibleTextRole).toString());
        QCOMPARE(read, QStringList({"Weekly sync, Tue, 3 June 2025, 09:30, recording",
                                    "Untitled Meeting, Tue, 3 June 2025, 09:00",
                                    "Untitled Meeting, Tue, 3 June 2025, 08:00"}));
        // A day's header is read, never selected.
        QVERIFY(!(model.flags(model.index(0)) & Qt::ItemIsSelectable));
        QVERIFY(model.flags(model.index(1)) & Qt::ItemIsSelectable);

        SearchResult hit{first.id, first, {}};
        hit.matchingSnippets = {{QUuid::createUuid(), QStringLiteral("the budget for June"), {}}};
        // An empty optional means that no meeting is being recorded.
        model.setActiveRecordingId(std::nullopt);
        model.showSearchResults({hit});
        // A hit without a title starts straight with the day, with no leading comma. Search rows
        // have no header above them, so the day has to be read with the row itself.
        QCOMPARE(model.index(0).data(Qt::AccessibleTextRole).toString(), QStringLiteral("Tue, 3 June 2025, 09:00"));
        // The snippet goes into the description, which keeps the name short and still makes the
        // matching text available to a screen reader.
        QCOMPARE(model.index(0).data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("the budget for June"));
        QVERIFY(model.flags(model.index(0)) & Qt::ItemIsSelectable);
    }
};

// The model makes rows and texts but no widgets, so a core application without a display is
// enough.
QTEST_GUILESS_MAIN(tst_MeetingsListModel)
#include "tst_MeetingsListModel.moc"
