/*
 * Derives a readable, path-friendly stamp from a date and time, then a folder path from that stamp
 * that nobody else holds. The stamp returned stays without the " 2" that a taken path receives.
 */
#include "RecordingFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>

#include <mutex>

const QString RecordingFolder::namePrefix = QStringLiteral("Recording_");

QString RecordingFolder::formatTimestamp(const QDateTime& time) {
    const QLocale locale;
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    // Drops the time zone with the blanks before it: "HH:mm:ss t" becomes "HH:mm:ss".
    timeFormat.remove(QRegularExpression(QStringLiteral("\\s*t+")));
    QString stamp = locale.toString(time.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                    locale.toString(time.time(), timeFormat);
    stamp.replace(QLatin1Char('/'), QLatin1Char('-'));
    stamp.replace(QLatin1Char(':'), QLatin1Char('-'));
    stamp.remove(QLatin1Char(','));
    return stamp;
}

RecordingFolder RecordingFolder::create(const QString& documentsPath, const QDateTime& time) {
    static std::mutex mutex;
    static QSet<QString> claimed; // guarded by mutex
    const QString stamp = formatTimestamp(time);
    const QDir documents(documentsPath);
    const QString base = documents.filePath(namePrefix + stamp);
    std::lock_guard lock(mutex);
    QString path = base;
    // If the base and "base 2" are taken, n reaches 3.
    for (int n = 2; claimed.contains(path) || QFileInfo::exists(path); ++n)
        path = base + QStringLiteral(" %1").arg(n);
    // Claims are never given back, so a path stays taken even if its folder is removed.
    claimed.insert(path);
    return {stamp, path};
}
