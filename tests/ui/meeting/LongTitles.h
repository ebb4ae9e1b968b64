#pragma once

#include <QString>
#include <QTest>

// Rows of a "title" column: titles a user types or an AI writes, of 60, 150
// and 1,000 characters, and one word of 300 characters.
inline void addLongTitleRows() {
    QTest::addColumn<QString>("title");
    const QString words = QStringLiteral("Quarterly planning with the platform and design teams about ");
    QTest::newRow("60 characters") << words.left(60);
    QTest::newRow("150 characters") << words.repeated(3).left(150);
    QTest::newRow("1,000 characters") << words.repeated(17).left(1000);
    QTest::newRow("one word of 300 characters") << QStringLiteral("Onboarding").repeated(30);
}
