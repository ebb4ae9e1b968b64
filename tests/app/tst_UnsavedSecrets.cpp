/*
 * Runs the notice against a settings file in a temporary folder, fresh for each test, so no test
 * sees another's records. What record() puts into a UserDefaults, takeNotice() turns into one
 * message and uses up.
 */
#include "app/UnsavedSecrets.h"

#include "platform/SettingsFileWriter.h"
#include "platform/UserDefaults.h"

#include <QTemporaryDir>
#include <QTest>

// The keys a quit could not save are told once at the next start, by the
// names the user knows, with what to do; the settings hold accounts only.
class tst_UnsavedSecrets : public QObject {
    Q_OBJECT
private slots:
    void nothingRecordedTellsNothing() {
        QTemporaryDir folder;
        UserDefaults defaults(SettingsFileWriter::shared(), folder.filePath(QStringLiteral("defaults.json")));
        UnsavedSecrets::record(defaults, {});
        // A null and an empty QString compare equal, so either passes as no notice.
        QCOMPARE(UnsavedSecrets::takeNotice(defaults), QString());
    }

    void theNoticeNamesEachSecretOnceAndIsToldOnce() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("defaults.json"));
        {
            UserDefaults defaults(SettingsFileWriter::shared(), path);
            UnsavedSecrets::record(defaults, {QStringLiteral("OpenAIAPIKey")});
            // This list repeats OpenAIAPIKey, yet the notice below names it once, joined to the
            // second name by "and".
            UnsavedSecrets::record(defaults, {QStringLiteral("OpenAIAPIKey"), QStringLiteral("LMStudioAPIToken")});
            // The UserDefaults opened below shares only the path, so the records have to reach the
            // file first.
            QVERIFY(defaults.flush());
        }
        // As the next start finds it.
        UserDefaults defaults(SettingsFileWriter::shared(), path);
        QCOMPARE(UnsavedSecrets::takeNotice(defaults),
                 QStringLiteral("Your OpenAI API key and LM Studio API token could not be saved in the keyring when "
                                "BrindleQuorum last quit, because the keyring did not answer. Enter them again in "
                                "Settings."));
        QCOMPARE(UnsavedSecrets::takeNotice(defaults), QString());
    }

    void oneSecretIsEnteredAgainAsIt() {
        QTemporaryDir folder;
        UserDefaults defaults(SettingsFileWriter::shared(), folder.filePath(QStringLiteral("defaults.json")));
        UnsavedSecrets::record(defaults, {QStringLiteral("OpenRouterAPIKey")});
        // One name gives "it"; the two names above gave "them".
        QVERIFY(UnsavedSecrets::takeNotice(defaults).endsWith(QStringLiteral("Enter it again in Settings.")));
    }
};

// Starts a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(tst_UnsavedSecrets)
#include "tst_UnsavedSecrets.moc"
