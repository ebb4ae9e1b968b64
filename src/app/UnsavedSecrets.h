#pragma once

#include <QString>
#include <QStringList>

class UserDefaults;

// The keyring items a quit had to give up saving: kept by account in the
// settings ("unsavedKeychainAccounts"), never with their values, and told to
// the user at the next start, since the keyring still holds the old value or
// none. Main thread.
namespace UnsavedSecrets {

// Adds `accounts` to those already waiting to be told.
void record(UserDefaults& defaults, const QStringList& accounts);

// The notice naming what was not saved and what to do, once: the record is
// cleared. Empty when nothing waits.
QString takeNotice(UserDefaults& defaults);

} // namespace UnsavedSecrets
