#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct Error;

// A save or delete of a secret that the keyring did not take, as the user is
// told it: which secret, why, and what to do. Never holds the secret itself.
struct KeychainFailure {
    enum class Operation { save, remove };
    enum class Cause {
        // No session bus, or no Secret Service on it.
        noKeyring,
        locked,
        refused,
    };

    QString account;
    Operation operation = Operation::save;
    Cause cause = Cause::refused;

    static KeychainFailure of(const QString& account, Operation operation, const Error& error);

    // Plain text naming the secret as the user knows it.
    QString message() const;

    static QStringList messages(const QList<KeychainFailure>& failures);
    // The account of the failure whose message this is, for a screen whose user dismissed it.
    static std::optional<QString> accountToldBy(const QList<KeychainFailure>& failures,
                                                const QString& message);

    friend bool operator==(const KeychainFailure&, const KeychainFailure&) = default;
};
