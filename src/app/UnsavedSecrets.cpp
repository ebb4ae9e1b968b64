/*
 * Carries a list of account names from one run to the next through the settings. record() merges
 * accounts into the stored list; takeNotice() removes that list and turns it into a sentence for
 * the user.
 */
#include "UnsavedSecrets.h"

#include "ai/KeychainManager.h"
#include "platform/UserDefaults.h"

#include <QJsonArray>

namespace {

const QString unsavedAccountsKey = QStringLiteral("unsavedKeychainAccounts");

} // namespace

namespace UnsavedSecrets {

void record(UserDefaults& defaults, const QStringList& accounts) {
    if (accounts.isEmpty())
        return;
    // Merged with what is stored, as an earlier list stays until takeNotice() removes it.
    QStringList all = defaults.stringList(unsavedAccountsKey).value_or(QStringList());
    for (const auto& account : accounts)
        if (!all.contains(account))
            all.append(account);
    defaults.set(unsavedAccountsKey, QJsonArray::fromStringList(all));
}

QString takeNotice(UserDefaults& defaults) {
    const QStringList accounts = defaults.stringList(unsavedAccountsKey).value_or(QStringList());
    // Tests the key and not the list, so a stored value that yields no accounts is removed too.
    if (!defaults.contains(unsavedAccountsKey))
        return {};
    defaults.remove(unsavedAccountsKey);
    if (accounts.isEmpty())
        return {};
    QStringList names;
    for (const auto& account : accounts)
        names.append(KeychainManager::secretName(account));
    // Three names read "A, B and C", two read "A and B".
    const QString listed = names.size() == 1 ? names.first()
                                             : names.mid(0, names.size() - 1).join(QStringLiteral(", ")) +
                                                   QStringLiteral(" and ") + names.last();
    return QStringLiteral("Your %1 could not be saved in the keyring when BrindleQuorum last quit, because the "
                          "keyring did not answer. Enter %2 again in Settings.")
        .arg(listed, names.size() == 1 ? QStringLiteral("it") : QStringLiteral("them"));
}

} // namespace UnsavedSecrets
