/*
 * Builds the errors that tell the user why notes can't be kept, and later tells them apart from
 * the store's other errors. Each builder passes a result code and the end of a sentence to
 * problem(), which puts the fixed opening and the path in front. isOne() looks for that same
 * opening, so a text put together without problem() would not be recognised.
 */
#include "OpenProblem.h"

#include <QDir>

#include <sqlite3.h>

namespace {

// Every text here starts so, and nothing else the store reports does.
const QString lead = QStringLiteral("The notes database at ");

const QString damagedRemedy = QStringLiteral("Move it aside or restore it from a backup, then restart BrindleQuorum "
                                             "to start a new one.");

// `rest` follows the path with nothing between them, so it has to bring its own leading space:
// "/home/a/notes.sqlite" and " is read-only" make one sentence.
Error problem(int code, const QString& path, const QString& rest) {
    return Error{QStringLiteral("SQLiteManager"), code, lead + QDir::toNativeSeparators(path) + rest};
}

// What kept the schema's step from going through, when the user can tell it
// and do something about it; SQLite's own words name tables and statements.
struct StepFailure {
    // Empty or starting with a space, since it is put straight after a word in the message.
    QString cause;
    QString remedy;
};

StepFailure stepFailure(int code) {
    // The low byte of an extended result code is its primary code: SQLITE_BUSY_SNAPSHOT, 517,
    // gives 5, which is SQLITE_BUSY, and so gets the same remedy.
    switch (code & 0xff) {
    case SQLITE_FULL:
        return {QStringLiteral(" because the disk is full"),
                QStringLiteral("Free some disk space, then restart BrindleQuorum.")};
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return {QStringLiteral(" because another program is using it"),
                QStringLiteral("Close any other program that uses the file, then restart BrindleQuorum.")};
    default:
        break;
    }
    return {QString(), QStringLiteral("Close any other program that uses the file and restart BrindleQuorum; if this "
                                      "message comes back, move the file aside or restore it from a backup, then "
                                      "restart BrindleQuorum to start a new one.")};
}

} // namespace

Error OpenProblem::cannotOpen(const QString& path, int code) {
    return problem(code, path,
                   QStringLiteral(" can't be opened, so meetings can't be saved or shown. Check that the file and its "
                                  "folder exist and are yours, then restart BrindleQuorum."));
}

Error OpenProblem::unreadable(const QString& path, int code) {
    return problem(code, path,
                   QStringLiteral(" is damaged and can't be read. Nothing has been written to it. ") + damagedRemedy);
}

Error OpenProblem::damaged(const QString& path) {
    return problem(SQLITE_CORRUPT, path,
                   QStringLiteral(" is damaged, so new meetings and changes can't be saved; nothing more is written "
                                  "to it. ") +
                       damagedRemedy);
}

Error OpenProblem::readOnly(const QString& path) {
    return problem(SQLITE_READONLY, path,
                   QStringLiteral(" is read-only, so new meetings and changes can't be saved. Make the file and its "
                                  "folder writable, then restart BrindleQuorum."));
}

Error OpenProblem::notBroughtUpToDate(const QString& path, const Error& failure) {
    const StepFailure step = stepFailure(failure.code);
    // arg() fills the two places before problem() joins the path, so a path that holds "%1" stays
    // as it is.
    return problem(failure.code, path,
                   QStringLiteral(" could not be brought up to date for this version of BrindleQuorum%1, so meetings "
                                  "can't be saved in it. It was left as it was, and nothing more is written to it. %2")
                       .arg(step.cause, step.remedy));
}

bool OpenProblem::isOne(const Error& error) {
    // Other store errors share this domain, so the opening words decide.
    return error.domain == QLatin1String("SQLiteManager") && error.description.startsWith(lead);
}
