#include "OpenProblem.h"

#include <QDir>

#include <sqlite3.h>

namespace {

const QString damagedRemedy = QStringLiteral("Move it aside or restore it from a backup, then restart BrindleQuorum "
                                             "to start a new one.");

Error problem(int code, const QString& text) { return Error{QStringLiteral("SQLiteManager"), code, text}; }

} // namespace

Error OpenProblem::cannotOpen(const QString& path, int code, const QString& cause) {
    return problem(code, QStringLiteral("The notes database at %1 can't be opened (%2), so meetings can't be saved or "
                                        "shown. Check that the file and its folder exist and are yours, then restart "
                                        "BrindleQuorum.")
                             .arg(QDir::toNativeSeparators(path), cause));
}

Error OpenProblem::unreadable(const QString& path, int code) {
    return problem(code, QStringLiteral("The notes database at %1 is damaged and can't be read. Nothing has been "
                                        "written to it. %2")
                             .arg(QDir::toNativeSeparators(path), damagedRemedy));
}

Error OpenProblem::damaged(const QString& path) {
    return problem(SQLITE_CORRUPT,
                   QStringLiteral("The notes database at %1 is damaged, so new meetings and changes can't be saved; "
                                  "nothing more is written to it. %2")
                       .arg(QDir::toNativeSeparators(path), damagedRemedy));
}

Error OpenProblem::readOnly(const QString& path) {
    return problem(SQLITE_READONLY, QStringLiteral("The notes database at %1 is read-only, so new meetings and changes "
                                                   "can't be saved. Make the file and its folder writable, then "
                                                   "restart BrindleQuorum.")
                                        .arg(QDir::toNativeSeparators(path)));
}

Error OpenProblem::notBroughtUpToDate(const QString& path, const Error& failure) {
    return problem(failure.code,
                   QStringLiteral("The notes database at %1 could not be brought up to date for this version of "
                                  "BrindleQuorum (%2), so meetings can't be saved in it. It was left as it was, and "
                                  "nothing more is written to it. Close any other program that uses the file and "
                                  "restart BrindleQuorum; if this message comes back, move the file aside or restore "
                                  "it from a backup, then restart BrindleQuorum to start a new one.")
                       .arg(QDir::toNativeSeparators(path), failure.description));
}
