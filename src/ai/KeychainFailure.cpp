/*
 * Turns a keychain error into one of three causes, and the cause into advice for the user. of()
 * does the first step when a write fails. message() does the second afresh on each call, so a
 * failure holds no text, and accountToldBy() finds a failure again by rebuilding the messages and
 * comparing them.
 */
#include "KeychainFailure.h"

#include "KeychainManager.h"

#include "platform/Error.h"
#include "platform/Keychain.h"

KeychainFailure KeychainFailure::of(const QString& account, Operation operation, const Error& error) {
    // The fallback for errors of another domain and for Keychain::Cause::failed.
    Cause cause = Cause::refused;
    // A code has meaning only within its domain, so it is cast to Keychain::Cause only once the
    // domain matches.
    if (error.domain == QLatin1String("Keychain")) {
        switch (Keychain::Cause(error.code)) {
        case Keychain::Cause::noSessionBus:
        case Keychain::Cause::noService:
            cause = Cause::noKeyring;
            break;
        case Keychain::Cause::locked:
            cause = Cause::locked;
            break;
        case Keychain::Cause::failed:
            break;
        }
    }
    return {account, operation, cause};
}

QString KeychainFailure::message() const {
    QString why;
    QString remedy;
    switch (cause) {
    case Cause::noKeyring:
        why = QStringLiteral("no keyring service is running");
        remedy = QStringLiteral("Start a keyring such as GNOME Keyring or KWallet");
        break;
    case Cause::locked:
        why = QStringLiteral("the keyring is locked and was not unlocked");
        remedy = QStringLiteral("Unlock the keyring (for example in Passwords and Keys)");
        break;
    case Cause::refused:
        why = QStringLiteral("the keyring refused it");
        remedy =
            QStringLiteral("Check that a keyring such as GNOME Keyring or KWallet is running and unlocked");
        break;
    }
    const QString name = KeychainManager::secretName(account);
    // One arg() call with three texts fills all places in a single pass, so a "%2" inside a name
    // would stay as it is. Chained calls would replace it.
    if (operation == Operation::remove)
        return QStringLiteral(
                   "Your %1 could not be removed from the keyring: %2. A copy kept there comes back when "
                   "BrindleQuorum starts again. %3, then clear it again.")
            .arg(name, why, remedy);
    return QStringLiteral(
               "Your %1 could not be saved in the keyring: %2. It works until BrindleQuorum quits and is "
               "then lost. %3, then enter it again.")
        .arg(name, why, remedy);
}

QStringList KeychainFailure::messages(const QList<KeychainFailure>& failures) {
    QStringList result;
    for (const auto& failure : failures)
        result.append(failure.message());
    return result;
}

std::optional<QString> KeychainFailure::accountToldBy(const QList<KeychainFailure>& failures,
                                                      const QString& message) {
    // The text must match exactly, so a change of wording between showing and dismissing would
    // find nothing. The first match wins.
    for (const auto& failure : failures) {
        if (failure.message() == message)
            return failure.account;
    }
    return std::nullopt;
}
