#pragma once

#include <QTest>
#include <QtGlobal>

// Tests that need a service of the test session (the private keyring, the sound
// server, a filter module of it) skip without it when run by hand. Inside
// scripts/with-test-services, which starts every service and says so in
// BQ_TEST_SERVICES_REQUIRED, they fail instead: a skip counts as a pass, and a
// missing service must not pass the run.
namespace TestServices {

inline bool required() {
    return qEnvironmentVariableIsSet("BQ_TEST_SERVICES_REQUIRED");
}

} // namespace TestServices

// Goes on with the test when `available`; otherwise fails or skips it with `why`.
#define REQUIRE_TEST_SERVICE(available, why)                                                                 \
    do {                                                                                                     \
        if (!(available)) {                                                                                  \
            if (TestServices::required())                                                                    \
                QFAIL(qPrintable(QStringLiteral("missing in the test session: ") + QString(why)));           \
            QSKIP(qPrintable(QString(why)));                                                                 \
        }                                                                                                    \
    } while (false)
