/*
 * Orders transcription results by time and turns them into rows for the screen or into text for
 * export. Grouping and export each sort a copy of their own, so callers may pass results in any
 * order. On screen, neighbouring results share a row while source and kind match; the export keeps
 * a paragraph for each result and names the source only where its label changes.
 */
#include "TranscriptEntries.h"

#include "platform/Pasteboard.h"
#include "transcription/TranscriptionResult.h"
#include "ui/components/Appearance.h"
#include "ui/components/Color.h"

#include <algorithm>

namespace {
const QString micSource = QStringLiteral("mic");
const QString systemSource = QStringLiteral("system");

QString exportLabel(const QString& source) {
    if (source == systemSource)
        return QStringLiteral("SYSTEM AUDIO");
    if (source == micSource)
        return QStringLiteral("MIC AUDIO");
    return QStringLiteral("AUDIO");
}

// Whole minutes are not folded into hours: 75 minutes and 3 seconds read [75:03].
QString timeText(qint64 seconds) {
    return QStringLiteral("[%1:%2]")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}
} // namespace

namespace TranscriptEntries {

// The list is taken by value and sorted in place, so the caller's list keeps its order, and a list
// moved in is not copied.
QList<TranscriptionResult> sorted(QList<TranscriptionResult> results) {
    std::stable_sort(results.begin(), results.end(),
                     [](const TranscriptionResult& a, const TranscriptionResult& b) { return a.timestamp < b.timestamp; });
    return results;
}

QList<TranscriptEntry> groupedEntries(const QList<TranscriptionResult>& results) {
    const auto ordered = sorted(results);
    QList<TranscriptEntry> entries;
    if (ordered.isEmpty())
        return entries;
    // Opened without text, because the loop visits the first result again and adds its text there.
    TranscriptEntry group{ordered.first().source, ordered.first().timestamp, {}, ordered.first().isEager};
    for (const auto& result : ordered) {
        const QString text = result.text.trimmed();
        // Blank results are skipped before sources are compared, so a blank system result between
        // two mic results does not split their row.
        if (text.isEmpty())
            continue;
        if (result.source != group.source || result.isEager != group.isEager) {
            // The group is still empty here when the results that opened it were all blank; such a
            // group gives no row.
            if (!group.texts.isEmpty())
                entries.append(group);
            // Mic "a", mic "b" and system "c" give two entries, with the texts {a, b} and {c}.
            group = TranscriptEntry{result.source, result.timestamp, {text}, result.isEager};
        } else {
            group.texts.append(text);
        }
    }
    // No change of source closes the last group, so it is added after the loop.
    if (!group.texts.isEmpty())
        entries.append(group);
    return entries;
}

QString copyableTranscriptText(const QList<TranscriptionResult>& results) {
    const auto ordered = sorted(results);
    QStringList lines{QStringLiteral("SESSION TRANSCRIPT"), QString(20, QLatin1Char('=')), QString()};
    if (ordered.isEmpty())
        return lines.join(QLatin1Char('\n'));
    const QDateTime base = ordered.first().timestamp;
    QString lastLabel;
    for (const auto& result : ordered) {
        // Times count from the earliest result and drop the fraction: 65.9 seconds after it reads
        // [01:05].
        const QString time = timeText(std::max<qint64>(0, base.msecsTo(result.timestamp) / 1000));
        const QString label = exportLabel(result.source);
        // lastLabel starts empty, so the first result is always labelled. Labels are compared
        // rather than sources, so two different unknown sources in a row run on under one "AUDIO".
        if (label != lastLabel) {
            // The leading line break comes on top of the one from the join and leaves a blank line
            // before the result.
            lines.append(QLatin1Char('\n') + label + QLatin1Char(' ') + time + QLatin1Char(':'));
            lastLabel = label;
        } else {
            lines.append(QLatin1Char('\n') + time + QLatin1Char(':'));
        }
        lines.append(QStringLiteral("    ") + result.text);
    }
    return lines.join(QLatin1Char('\n'));
}

void copyTranscript(const QList<TranscriptionResult>& results, const QString& plainTranscript,
                    Pasteboard& pasteboard) {
    const QString text = results.isEmpty() ? plainTranscript : copyableTranscriptText(results);
    pasteboard.clearContents();
    pasteboard.setString(text);
}

QString rowLabel(const QString& source) {
    if (source == micSource)
        return QStringLiteral("You");
    if (source == systemSource)
        return QStringLiteral("Speaker");
    return QStringLiteral("Audio");
}

QString rowText(const TranscriptEntry& entry) {
    return entry.texts.join(QLatin1Char(' '));
}

QColor labelColor(const QString& source) {
    if (source == micSource)
        return Color::withOpacity(Color::primaryAccent(), 0.7);
    if (source == systemSource)
        return Color::withOpacity(Color::primaryText(), 0.7);
    return Color::withOpacity(QColor(0x8e8e93), 0.7);
}

// Eager is tested before the source, so mic text that is not final takes the secondary grey rather
// than the accent.
QColor bodyColor(const TranscriptEntry& entry) {
    // Dimmed until final, yet readable (4.5:1) on the overlay's and the meeting
    // screen's grounds: the light secondary grey leaves no room for less opacity.
    if (entry.isEager)
        return Appearance::shared().isDark() ? Color::withOpacity(Color::secondaryText(), 0.85)
                                             : Color::secondaryText();
    if (entry.source == micSource)
        return Color::withOpacity(Color::primaryAccent(), 0.9);
    return Color::primaryText();
}

} // namespace TranscriptEntries
