/*
 * Checks a function wrapper that must not be empty, at two stages. Static assertions cover what
 * must not compile; an empty std::function or a null pointer variable shows itself only at run
 * time, where construction ends the program. As that would end the test run too, the test starts
 * this executable again with an environment variable naming the kind of emptiness, and main then
 * builds the bundle instead of running tests.
 */
#include "platform/RequiredFunction.h"

#include <QProcess>
#include <QTest>

#include <cstddef>
#include <functional>
#include <type_traits>

namespace {

using Factory = RequiredFunction<int()>;

struct Bundle {
    Factory make;
};

// Left out, given nothing or given nullptr, a required function does not compile.
static_assert(std::is_constructible_v<Factory, decltype([] { return 1; })>);
static_assert(std::is_constructible_v<Factory, std::function<int()>>);
static_assert(!std::is_constructible_v<Factory, std::nullptr_t>);
static_assert(!std::is_default_constructible_v<Factory>);
// The missing default constructor carries over to a struct that holds the wrapper.
static_assert(!std::is_default_constructible_v<Bundle>);

const char* buildEmpty = "BQ_BUILD_EMPTY_REQUIRED_FUNCTION";

int noFactory() {
    return 0;
}

// Builds a bundle over an empty function of the kind named; must not return.
void buildBundleOverEmpty(const QByteArray& kind) {
    // A typed variable is needed because a literal nullptr is rejected at compile time, as
    // asserted above.
    int (*none)() = nullptr;
    if (kind == "nullFunctionPointer")
        Bundle{.make = none};
    else
        Bundle{.make = std::function<int()>()};
    // Reached only if construction let the empty function through; the parent looks for this text
    // in standard error.
    qInfo("the bundle was built");
}

} // namespace

// A required function holds what it was given, and an empty one ends the
// program while its bundle is built, before anything calls it.
class tst_RequiredFunction : public QObject {
    Q_OBJECT
private slots:
    void holdsWhatItWasGiven() {
        int calls = 0;
        const Bundle lambda{.make = [&calls] { return ++calls; }};
        // Getting 1 and then 2 shows that both calls run the stored lambda on the same captured
        // counter.
        QCOMPARE(lambda.make(), 1);
        QCOMPARE(lambda.make(), 2);
        const Bundle function{.make = std::function<int()>(noFactory)};
        QCOMPARE(function.make(), 0);
        const Bundle pointer{.make = &noFactory};
        QCOMPARE(pointer.make(), 0);
    }

    void anEmptyFunctionEndsTheProgramAsTheBundleIsBuilt_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("empty std::function") << QStringLiteral("emptyFunction");
        QTest::newRow("null function pointer") << QStringLiteral("nullFunctionPointer");
    }
    void anEmptyFunctionEndsTheProgramAsTheBundleIsBuilt() {
        QFETCH(QString, kind);
        QProcess child;
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(buildEmpty), kind);
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(30000));
        // A crash or a non-zero code both count as ending. If buildBundleOverEmpty returns, main
        // exits with 0 and this check fails.
        QVERIFY(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0);
        const QByteArray said = child.readAllStandardError();
        QVERIFY2(said.contains("A required function was given empty"), said.constData());
        QVERIFY2(!said.contains("the bundle was built"), "it ends while the bundle is built");
    }
};

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet(buildEmpty)) {
        buildBundleOverEmpty(qgetenv(buildEmpty));
        return 0;
    }
    QCoreApplication application(argc, argv);
    tst_RequiredFunction test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_RequiredFunction.moc"
