/*
 * Checks how registrations and owners stack up behind one shared instance of a type. Scopes decide
 * the order: each inner block ends a registration or an owner, and the test then looks at which
 * object shared() hands out, mostly by address. The case that ends the program cannot run in the
 * test process, so the executable starts itself again with an environment variable set, and main()
 * takes a different path for it.
 */
#include "platform/SharedInstance.h"

#include <QProcess>
#include <QTest>

namespace {

struct Service {
    explicit Service(QString name) : name(std::move(name)) {}
    QString name;
};

Service& shared() {
    return SharedInstance<Service>::get("Service");
}

const char* askUnregistered = "BQ_ASK_UNREGISTERED_SERVICE";

} // namespace

// shared() hands what was registered, a built one is made once at the first ask
// and gone with its owner, and asking with nothing registered ends the program
// naming the type instead of making one behind the registrar's back.
class tst_SharedInstance : public QObject {
    Q_OBJECT
private slots:
    void aRegistrationPutsBackTheOneBeforeIt() {
        Service outer(QStringLiteral("outer"));
        Service inner(QStringLiteral("inner"));
        // Declared after the services, so the registration ends before the object it refers to is
        // destroyed.
        const SharedInstance<Service>::Registration registeredOuter(outer);
        {
            const SharedInstance<Service>::Registration registeredInner(inner);
            QCOMPARE(&shared(), &inner);
        }
        QCOMPARE(&shared(), &outer);
    }

    void anOwnerMakesItsInstanceAtTheFirstAskOnly() {
        int made = 0;
        SharedInstance<Service>::Owner owner([&made] {
            ++made;
            return std::make_unique<Service>(QStringLiteral("owned"));
        });
        // Constructing the owner must not call the factory; the count moves only when shared()
        // asks below.
        QCOMPARE(made, 0);
        QVERIFY(!owner.isMade());
        Service& first = shared();
        QCOMPARE(first.name, QStringLiteral("owned"));
        QCOMPARE(&shared(), &first);
        QCOMPARE(&owner.get(), &first);
        QCOMPARE(made, 1);
    }

    void anOwnerGoneLeavesTheOneRegisteredBefore() {
        Service before(QStringLiteral("before"));
        const SharedInstance<Service>::Registration registered(before);
        {
            SharedInstance<Service>::Owner owner([] { return std::make_unique<Service>(QStringLiteral("owned")); });
            QCOMPARE(shared().name, QStringLiteral("owned"));
        }
        QCOMPARE(&shared(), &before);
    }

    void aRegistrationOverAnOwnerStandsUntilItEnds() {
        SharedInstance<Service>::Owner owner([] { return std::make_unique<Service>(QStringLiteral("owned")); });
        Service over(QStringLiteral("over"));
        {
            const SharedInstance<Service>::Registration registered(over);
            // Makes the owned instance while the registration is in force; being made late must
            // not put it in front of the registered one.
            QCOMPARE(owner.get().name, QStringLiteral("owned"));
            QCOMPARE(&shared(), &over);
        }
        QCOMPARE(&shared(), &owner.get());
    }

    void askingWithNothingRegisteredEndsTheProgramNamingTheType() {
        QProcess child;
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(askUnregistered), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(30000));
        // A crash and a nonzero exit code both count as ending the program. The child's main()
        // returns 0 if the ask comes back, which fails here.
        QVERIFY(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0);
        QVERIFY2(child.readAllStandardError().contains(
                     "Service::shared() was asked for, but the application registered none"),
                 "the fault names the type");
    }
};

int main(int argc, char** argv) {
    // Tested before the application object and the tests exist, so the child makes its one request
    // and does not run the tests, which would start further children.
    if (qEnvironmentVariableIsSet(askUnregistered)) {
        // Nothing registered: this must not return.
        qInfo("%s", qPrintable(shared().name));
        return 0;
    }
    QCoreApplication application(argc, argv);
    tst_SharedInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SharedInstance.moc"
