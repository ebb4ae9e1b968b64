/*
 * Checks that the date formatter follows the default locale by formatting one fixed local time,
 * 14:03 on 5 January 2025, under US English and then German.
 */
#include "platform/MediumDateFormatter.h"

#include <QDateTime>
#include <QLocale>
#include <QTest>

class tst_MediumDateFormatter : public QObject {
    Q_OBJECT
private slots:
    void followsTheLocale() {
        // A default-constructed QLocale copies the current default. It is restored before the
        // checks because a failing QVERIFY returns from the function at once.
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        const QDateTime local(QDate(2025, 1, 5), QTime(14, 3));
        const QString us = MediumDateFormatter::text(local);
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const QString german = MediumDateFormatter::text(local);
        QLocale::setDefault(saved);
        // Medium date: abbreviated month and full year; short time: hours and minutes.
        for (const auto& part :
             {QStringLiteral("Jan"), QStringLiteral("5"), QStringLiteral("2025"), QStringLiteral("2:03")})
            QVERIFY2(us.contains(part), qPrintable(us));
        QVERIFY2(german.contains("2025") && german.contains("14:03"), qPrintable(german));
        QVERIFY(us != german);
    }
};

QTEST_MAIN(tst_MediumDateFormatter)
#include "tst_MediumDateFormatter.moc"
