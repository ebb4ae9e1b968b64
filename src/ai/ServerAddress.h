#pragma once

#include <QString>

// The user information ("user:password") of a server address typed as text,
// such as "http://user:secret@host/v1". It is kept in the keychain, never in the
// settings file, so the address is split before it is stored and joined again
// when it is read back. Works on the text as typed, also when it does not parse
// as a URL; only an authority after "://" can carry user information.
namespace ServerAddress {

struct Parts {
    // The text without "user:password@"; the whole text when it has none.
    QString withoutUserInfo;
    // "user:password" as typed (still percent-encoded); empty when there is none.
    QString userInfo;
};

Parts split(const QString& text);

// The text with `userInfo` put back in front of its host; the text as it is
// when it already has user information, has no authority, or `userInfo` is empty.
QString withUserInfo(const QString& text, const QString& userInfo);

} // namespace ServerAddress
