/*
 * Checks MeetingHeader from two sides: the text it makes from a creation time, and the laid-out
 * widget itself. The locale rows set the process-wide default locale before asking for a text, and
 * cleanup puts it back after each row. The title rows measure the header with a short title first,
 * then compare and show it with the long one.
 */
#include "platform/Pasteboard.h"
#include "ui/meeting/MeetingHeader.h"
#include "ui/meeting/MeetingTitleField.h"
#include "ui/meeting/TitleText.h"

#include "ui/meeting/LongTitles.h"

#include <QAbstractButton>

#include <QLabel>
#include <QLocale>
#include <QTest>

// The meeting screen's date line, in the user's locale and time zone, and its
// title of any length within the header's width.
class tst_MeetingHeader : public QObject {
    Q_OBJECT
private slots:
    // Runs after each data row, a failed one included, so one row's locale does not reach the next
    // test.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void dateText_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        QTest::newRow("US English, 12 hours")
            << QLocale(QLocale::English, QLocale::UnitedStates) << "May 1, 2024"
            << "9:30";
        QTest::newRow("British English, 24 hours")
            << QLocale(QLocale::English, QLocale::UnitedKingdom) << "May 1, 2024"
            << "09:30";
        // The month's name and the clock follow the locale; the order of month, day and year is
        // the same in all three rows.
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << "Mai 1, 2024"
                                << "09:30";
    }
    void dateText() {
        QFETCH(QLocale, locale);
        QFETCH(QString, date);
        QFETCH(QString, time);
        QLocale::setDefault(locale);
        // Created at 9:30:45 local time, stored in UTC.
        const QDateTime createdAt = QDateTime(QDate(2024, 5, 1), QTime(9, 30, 45)).toUTC();
        // The text has to come back to local time: at UTC+2 createdAt holds 7:30:45, yet 9:30 is
        // expected. Only the start is compared, which leaves open what a 12-hour locale adds after
        // the minutes.
        const QString text = MeetingHeader::dateText(createdAt);
        QVERIFY2(text.startsWith(date + QStringLiteral(", ") + time), qPrintable(text));
        // No seconds.
        QVERIFY2(!text.contains(QStringLiteral("45")), qPrintable(text));

        MeetingHeader header(Pasteboard::general());
        header.setDate(createdAt);
        QCOMPARE(header.dateLabel().text(), text);
        QCOMPARE(header.dateLabel().textFormat(), Qt::PlainText);
    }

    void aTitleOfAnyLengthStaysWithinTheWidth_data() {
        addLongTitleRows();
        QTest::newRow("line breaks") << QStringLiteral("Standup\nwith\nline\nbreaks");
    }
    void aTitleOfAnyLengthStaysWithinTheWidth() {
        QFETCH(QString, title);
        MeetingHeader header(Pasteboard::general());
        header.titleField().setTitle(QStringLiteral("Standup"));
        const int leastWidth = header.minimumSizeHint().width();
        header.titleField().setTitle(title);
        // A long title must not raise the least width that the short one gave, or it would force
        // the window wider.
        QCOMPARE(header.minimumSizeHint().width(), leastWidth);

        header.resize(900, header.heightForWidth(900));
        header.show();
        QVERIFY(QTest::qWaitForWindowExposed(&header));
        const TitleText& shown = header.titleField().label();
        const QStringList lines = shown.shownLines();
        QVERIFY2(!lines.isEmpty() && lines.size() <= TitleText::maxLines, qPrintable(lines.join(" | ")));
        for (const QString& line : lines)
            QVERIFY2(shown.fontMetrics().horizontalAdvance(line) <= shown.width(), qPrintable(line));
        // Drawn whole: the header's height holds every line.
        QVERIFY(shown.height() >= shown.heightForWidth(shown.width()));
        QCOMPARE(shown.toolTip(), title);
        QCOMPARE(shown.accessibleName(), title);
        // Hidden buttons are skipped. The others may sit in nested widgets, so their corner is
        // mapped to the header's coordinates first.
        for (QAbstractButton* button : header.findChildren<QAbstractButton*>())
            if (button->isVisible())
                QVERIFY(header.rect().contains(QRect(button->mapTo(&header, QPoint(0, 0)), button->size())));
    }
};

QTEST_MAIN(tst_MeetingHeader)
#include "tst_MeetingHeader.moc"
