#include "PassedCheckRecord.h"

#include <QFile>
#include <QSaveFile>

#include <sys/stat.h>

namespace {

// SQLite's header: its change counter, page count, free-page list and schema cookie among it.
constexpr qint64 sqliteHeaderSize = 100;

QByteArray identityAndTimesOfCheckedFile(const struct stat& file) {
    return QStringLiteral("%1 %2 %3 %4.%5 %6.%7")
        .arg(qulonglong(file.st_dev))
        .arg(qulonglong(file.st_ino))
        .arg(qlonglong(file.st_size))
        .arg(qlonglong(file.st_mtim.tv_sec))
        .arg(qlonglong(file.st_mtim.tv_nsec))
        .arg(qlonglong(file.st_ctim.tv_sec))
        .arg(qlonglong(file.st_ctim.tv_nsec))
        .toLatin1();
}

} // namespace

PassedCheckRecord::PassedCheckRecord(const QString& databasePath)
    : m_databasePath(databasePath), m_recordPath(recordPath(databasePath)) {}

QString PassedCheckRecord::recordPath(const QString& databasePath) { return databasePath + QStringLiteral("-checked"); }

std::optional<QByteArray> PassedCheckRecord::stateNow() const {
    // This program keeps the rollback journal; a log means another program
    // changed that, and the file alone does not tell what SQLite reads.
    if (QFile::exists(m_databasePath + QStringLiteral("-wal")))
        return std::nullopt;
    QFile file(m_databasePath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    struct stat before {};
    struct stat after {};
    if (fstat(file.handle(), &before) != 0)
        return std::nullopt;
    const QByteArray header = file.read(sqliteHeaderSize);
    // A write while the header was read leaves a state that was never whole.
    if (header.size() != sqliteHeaderSize || fstat(file.handle(), &after) != 0 ||
        identityAndTimesOfCheckedFile(before) != identityAndTimesOfCheckedFile(after))
        return std::nullopt;
    return identityAndTimesOfCheckedFile(before) + ' ' + header.toHex();
}

bool PassedCheckRecord::holds(const QByteArray& state) const {
    QFile record(m_recordPath);
    return record.open(QIODevice::ReadOnly) && record.readAll() == state;
}

void PassedCheckRecord::record(const QByteArray& state) const {
    // Written whole or not at all: a write cut short leaves the record as it was.
    QSaveFile record(m_recordPath);
    if (record.open(QIODevice::WriteOnly) && record.write(state) == state.size())
        record.commit();
}
