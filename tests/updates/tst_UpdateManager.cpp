/*
 * Tests the UpdateManager together with a PackagedUpdater, the updater for installs whose updates
 * come from a package. The manager owns the updater, and both work on the same UserDefaults, so a
 * setting stored before a manager is built is what it starts from. Building a manager also runs
 * the one-time migration of old settings keys, which is why several tests build one just for that
 * effect. The remaining tests cover how the two automatic switches depend on each other, the text
 * for the last check and the outcome of asking for one.
 */
#include "updates/PackagedUpdater.h"
#include "updates/UpdateManager.h"

#include "platform/SettingsFileWriter.h"
#include "platform/UserDefaults.h"
#include "support/TemporaryHome.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

Q_DECLARE_METATYPE(UpdateCheckOutcome)

class tst_UpdateManager : public QObject {
    Q_OBJECT
private:
    TemporaryHome m_home;
    std::unique_ptr<UserDefaults> m_defaults;

    // The manager refers to *m_defaults, so it must be destroyed before init() replaces them. The
    // tests keep it in a local variable or a temporary for that reason.
    std::unique_ptr<UpdateManager> makeManager(QString version = QStringLiteral("1.2.0")) {
        return std::make_unique<UpdateManager>(std::make_unique<PackagedUpdater>(*m_defaults), *m_defaults,
                                               std::move(version));
    }

private slots:
    void init() {
        m_defaults.reset(); // writes the previous test's settings before their file goes
        QFile::remove(m_home.filePath("defaults.json"));
        m_defaults =
            std::make_unique<UserDefaults>(SettingsFileWriter::shared(), m_home.filePath("defaults.json"));
    }

    void versionIsTheBuildsOrUnknown() {
        QCOMPARE(makeManager(QStringLiteral("0.1"))->currentVersion(), QStringLiteral("0.1"));
        QCOMPARE(makeManager(QString())->currentVersion(), QStringLiteral("Unknown"));
        // The build has to supply a real version: the "Unknown" used for an empty one must not
        // show up here.
        QVERIFY(!UpdateManager::buildVersion().isEmpty());
        QVERIFY(UpdateManager::buildVersion() != QStringLiteral("Unknown"));
    }

    // Columns: what was stored before the first launch of this release, and what
    // the settings and the updater hold afterwards.
    void legacyKeysAreMigratedOnce_data() {
        QTest::addColumn<QVariant>("legacyChecks");    // invalid: absent
        QTest::addColumn<QVariant>("legacyDownloads"); // invalid: absent
        QTest::addColumn<bool>("downloadsBefore");
        QTest::addColumn<bool>("markerBefore");
        // Says whether old keys may still be there afterwards. It is true just for the row whose
        // marker was already stored, where the migration does nothing.
        QTest::addColumn<bool>("keysRemain");
        QTest::addColumn<bool>("downloadsAfter");
        QTest::newRow("first launch, no legacy keys")
            << QVariant() << QVariant() << true << false << false << true;
        // The mere presence of the old downloads key switches downloads off. Its value does not
        // matter: true, false and the text "yes" in these rows all end with downloads off, though
        // they were on before.
        QTest::newRow("downloads stored true")
            << QVariant() << QVariant(true) << true << false << false << false;
        QTest::newRow("downloads stored false")
            << QVariant(true) << QVariant(false) << true << false << false << false;
        QTest::newRow("downloads stored as text")
            << QVariant() << QVariant("yes") << true << false << false << false;
        // The old checks key is removed too, but without a downloads key beside it downloads stay
        // on.
        QTest::newRow("checks alone") << QVariant(false) << QVariant() << true << false << false << true;
        // Same old keys, but the marker is found first: both keys remain and downloads stay on.
        QTest::newRow("marker already stored")
            << QVariant(true) << QVariant(true) << true << true << true << true;
    }
    void legacyKeysAreMigratedOnce() {
        QFETCH(QVariant, legacyChecks);
        QFETCH(QVariant, legacyDownloads);
        QFETCH(bool, downloadsBefore);
        QFETCH(bool, markerBefore);
        QFETCH(bool, keysRemain);
        QFETCH(bool, downloadsAfter);
        if (legacyChecks.isValid())
            m_defaults->set(UpdateManager::legacyAutomaticChecksKey, QJsonValue::fromVariant(legacyChecks));
        if (legacyDownloads.isValid())
            m_defaults->set(UpdateManager::legacyAutomaticDownloadsKey,
                            QJsonValue::fromVariant(legacyDownloads));
        if (markerBefore)
            m_defaults->set(UpdateManager::legacySettingsMigrationKey, true);
        // These short-lived updaters store the current settings before the manager exists, so the
        // migration finds them as a user would have left them. Checks are switched on as well,
        // because downloads cannot stay on without them.
        PackagedUpdater(*m_defaults).setAutomaticallyChecksForUpdates(true);
        PackagedUpdater(*m_defaults).setAutomaticallyDownloadsUpdates(downloadsBefore);

        // The migration happens in this constructor, so everything above is its input and
        // everything below its result.
        const auto manager = makeManager();

        QCOMPARE(m_defaults->boolean(UpdateManager::legacySettingsMigrationKey), std::optional<bool>(true));
        // A key can remain only if it was stored, hence the second condition. With the marker set
        // and both keys present both sides are true; in the other rows both are false.
        QCOMPARE(m_defaults->contains(UpdateManager::legacyAutomaticChecksKey),
                 keysRemain && legacyChecks.isValid());
        QCOMPARE(m_defaults->contains(UpdateManager::legacyAutomaticDownloadsKey),
                 keysRemain && legacyDownloads.isValid());
        QCOMPARE(manager->automaticallyDownloadsUpdates(), downloadsAfter);
        // The migration never touches automatic checks.
        QCOMPARE(manager->automaticallyChecksForUpdates(), true);
    }

    void legacyKeysWrittenAfterTheMarkerStay() {
        // Built for its side effect: it stores the marker and is destroyed at once. The second
        // manager finds the marker and must leave the new key alone.
        makeManager();
        m_defaults->set(UpdateManager::legacyAutomaticDownloadsKey, true);
        makeManager();
        QVERIFY(m_defaults->contains(UpdateManager::legacyAutomaticDownloadsKey));
    }

    void downloadsNeedChecks() {
        const auto manager = makeManager();
        // Switching downloads on brings checks on with it, from settings where neither was set.
        // Switching downloads off again leaves checks as they are.
        manager->setAutomaticallyDownloadsUpdates(true);
        QVERIFY(manager->automaticallyChecksForUpdates());
        QVERIFY(manager->automaticallyDownloadsUpdates());
        manager->setAutomaticallyDownloadsUpdates(false);
        QVERIFY(manager->automaticallyChecksForUpdates());
        QVERIFY(!manager->automaticallyDownloadsUpdates());
        manager->setAutomaticallyDownloadsUpdates(true);
        // The dependency works the other way here: without checks, downloads read as off, although
        // they were switched on just before.
        manager->setAutomaticallyChecksForUpdates(false);
        QVERIFY(!manager->automaticallyChecksForUpdates());
        QVERIFY(!manager->automaticallyDownloadsUpdates());
    }

    void lastCheckedTextIsNeverBeforeAnyCheck() {
        QCOMPARE(makeManager()->lastCheckedText(), QStringLiteral("Never"));
    }

    // The medium date style names the month and the whole year; the short
    // style ("1/5/25") does not.
    void lastCheckedTextIsTheMediumDateWithTheShortTime_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QStringList>("parts");
        QTest::addColumn<QString>("shortDate");
        // The expected time stops at "2:03", before the AM/PM marker, so the test does not depend
        // on how the locale data spaces it.
        QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates)
                               << QStringList{"Jan 5, 2025", "2:03"} << "1/5/25";
        QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany)
                               << QStringList{"05.01.2025", "14:03"} << "05.01.25";
    }
    void lastCheckedTextIsTheMediumDateWithTheShortTime() {
        QFETCH(QLocale, locale);
        QFETCH(QStringList, parts);
        QFETCH(QString, shortDate);
        // A default QLocale copies the current default, which is global to the process and would
        // leak into later tests.
        const QLocale saved;
        QLocale::setDefault(locale);
        const auto manager = makeManager();
        // The 59 seconds are there to be missed: a long time format would show ":59" in the text.
        manager->lastCheckedDate = QDateTime(QDate(2025, 1, 5), QTime(14, 3, 59));
        const QString text = manager->lastCheckedText();
        // Restored before the first check, because a failing QVERIFY2 returns at once and would
        // leave the test's locale in force.
        QLocale::setDefault(saved);
        for (const QString& part : parts)
            QVERIFY2(text.contains(part), qPrintable(text));
        QVERIFY2(!text.contains(shortDate), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral(":59")), qPrintable(text));
    }

    void checkingRecordsTheTimeWhateverTheOutcome() {
        const auto manager = makeManager();
        auto* updater = qobject_cast<ReportingUpdater*>(&manager->updaterController());
        QVERIFY(updater);
        QSignalSpy outcomes(updater, &ReportingUpdater::checkFinished);
        const QDateTime before = QDateTime::currentDateTime();
        manager->checkForUpdatesNow();
        QVERIFY(manager->lastCheckedDate().has_value());
        // Leaves room for a stored time that lost its fraction: a check at 10:00:00.700 kept as
        // 10:00:00 would lie before the moment taken above.
        QVERIFY(*manager->lastCheckedDate() >= before.addSecs(-1));
        QVERIFY(manager->lastCheckedText() != QStringLiteral("Never"));
        // Read without waiting: this updater has nothing to fetch and emits its outcome before
        // checkForUpdatesNow() returns. Even this outcome, which looked for no version, has
        // recorded a time above.
        QCOMPARE(outcomes.size(), 1);
        const auto outcome = outcomes.first().first().value<UpdateCheckOutcome>();
        QCOMPARE(outcome.kind, UpdateCheckOutcome::Kind::managedByPackage);
        QCOMPARE(outcome.message, PackagedUpdater::managedByPackageMessage);
    }
};

QTEST_MAIN(tst_UpdateManager)
#include "tst_UpdateManager.moc"
