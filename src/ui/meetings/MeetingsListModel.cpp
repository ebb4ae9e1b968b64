/*
 * Holds the list as flat rows, each a kind and an index into the days, notes or results kept
 * beside them, and answers the view from these. showDayGroups() and showSearchResults() rebuild
 * rows and sources together inside one model reset, because an index is only good for the list it
 * was made from. Changes of selection or of the recorded meeting leave the rows alone and just
 * announce the roles concerned. Titles, times and spoken text are made on request, not stored.
 */
#include "MeetingsListModel.h"

#include <QLocale>
#include <QRegularExpression>

#include <map>

#include <time.h>

namespace {
// The local day of an instant from the C library, as QDateTime::toLocalTime
// finds it, without the look-up of the system's time zone that Qt makes at
// every conversion: the costly step at tens of thousands of notes. The caller
// reads the time zone once with tzset().
QDate localDate(const QDateTime& at) {
    const time_t seconds = time_t(at.toSecsSinceEpoch());
    tm local{};
    if (!at.isValid() || !localtime_r(&seconds, &local))
        return at.toLocalTime().date();
    // tm_year counts from 1900 and tm_mon from 0, so 3 June 2025 arrives as 125, 5 and 3.
    return QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

// The locale's short time of day without seconds, which some locales' short
// format carries.
QString timeOfDay(const QTime& time) {
    // The format is worked out again only when the default locale's name changes, which spares a
    // regular expression for each painted row. The two statics are shared without a lock, so this
    // stays on the main thread.
    static QString localeName;
    static QString format;
    const QLocale locale;
    if (locale.name() != localeName) {
        localeName = locale.name();
        format = locale.timeFormat(QLocale::ShortFormat);
        // The separator goes with the seconds: "h:mm:ss AP" becomes "h:mm AP", and "HH.mm.ss"
        // becomes "HH.mm".
        format.remove(QRegularExpression(QStringLiteral("[:.]s+")));
    }
    return locale.toString(time, format);
}
} // namespace

MeetingsListModel::MeetingsListModel(QObject* parent) : QAbstractListModel(parent) {}

QList<MeetingsListModel::DayGroup> MeetingsListModel::groupNotesByDay(const QList<Note>& notes) {
    tzset();
    // The map sorts by day, so walking it backwards gives the newest first. Notes of 2, 3 and 2
    // June become two groups: 3 June with one note, then 2 June with two in their given order.
    std::map<QDate, QList<Note>> days;
    for (const auto& note : notes)
        days[localDate(note.createdAt)].append(note);
    QList<DayGroup> groups;
    groups.reserve(qsizetype(days.size()));
    for (auto day = days.rbegin(); day != days.rend(); ++day)
        groups.append(DayGroup{day->first.startOfDay(), std::move(day->second)});
    return groups;
}

QString MeetingsListModel::dayHeaderTitle(const QDateTime& dayStart) {
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(dayStart.toLocalTime(), QStringLiteral("ddd, d MMMM yyyy"));
}

// Days 3, 3 and 2 June give the runs (3 June, first 0, count 2) and (2 June, first 2, count 1).
// Days 2 then 3 June give none, as a newer day follows an older one. An empty list gives an empty
// vector, which is not the same as none.
std::optional<std::vector<MeetingsListModel::DayRun>> MeetingsListModel::dayRuns(const QList<Note>& notes) {
    tzset();
    std::vector<DayRun> runs;
    for (qsizetype i = 0; i < notes.size(); ++i) {
        const QDate day = localDate(notes.at(i).createdAt);
        if (!runs.empty() && day == runs.back().day) {
            ++runs.back().count;
            continue;
        }
        if (!runs.empty() && day > runs.back().day)
            return std::nullopt;
        runs.push_back(DayRun{day, i, 1});
    }
    return runs;
}

void MeetingsListModel::showDayGroups(const QList<Note>& notes) {
    QList<Note> listed = notes;
    auto runs = dayRuns(listed);
    // Notes out of day order are regrouped and measured again. The groups come newest day first,
    // so the second dayRuns() yields runs, which the code below dereferences without asking.
    if (!runs) {
        listed.clear();
        for (const auto& group : groupNotesByDay(notes))
            listed.append(group.notes);
        runs = dayRuns(listed);
    }
    beginResetModel();
    m_rows.clear();
    m_days.clear();
    m_notes = std::move(listed);
    m_results.clear();
    m_rowOfId.reset();
    m_rows.reserve(size_t(m_notes.size() + qsizetype(runs->size())));
    m_days.reserve(qsizetype(runs->size()));
    // Each header takes the index its day is about to get in m_days. Three notes, two on the first
    // day, make five rows: header 0, meetings 0 and 1, header 1, meeting 2.
    for (const auto& run : *runs) {
        m_rows.push_back(Row{RowKind::header, int(m_days.size())});
        m_days.append(run.day);
        for (auto i = run.first; i < run.first + run.count; ++i)
            m_rows.push_back(Row{RowKind::meeting, int(i)});
    }
    endResetModel();
}

void MeetingsListModel::showSearchResults(const QList<SearchResult>& results) {
    beginResetModel();
    m_rows.clear();
    m_days.clear();
    m_notes.clear();
    m_results = results;
    // Row numbers change with every rebuild, so the id look-up must be dropped here too.
    m_rowOfId.reset();
    m_rows.reserve(size_t(results.size()));
    for (int i = 0; i < results.size(); ++i)
        m_rows.push_back(Row{RowKind::searchResult, i});
    endResetModel();
}

int MeetingsListModel::rowOf(const QUuid& id) const {
    if (!m_rowOfId) {
        m_rowOfId.emplace();
        m_rowOfId->reserve(qsizetype(m_rows.size()));
        for (int row = 0; row < int(m_rows.size()); ++row) {
            // Headers have no id and are left out, so asking for a null id doesn't find one.
            // Should an id be listed twice, the later row wins.
            if (m_rows[size_t(row)].kind != RowKind::header)
                m_rowOfId->insert(noteAt(m_rows[size_t(row)]).id, row);
        }
    }
    return m_rowOfId->value(id, -1);
}

void MeetingsListModel::setSelectedIds(const QSet<QUuid>& ids) {
    m_selectedIds = ids;
    notifyAllRows({SelectedRole});
}

void MeetingsListModel::setActiveRecordingId(const std::optional<QUuid>& id) {
    if (m_activeRecordingId == id)
        return;
    m_activeRecordingId = id;
    // A screen reader hears of it in the row's name.
    notifyAllRows({ActiveRecordingRole, Qt::AccessibleTextRole});
}

void MeetingsListModel::notifyAllRows(const QList<int>& roles) {
    // Without rows there is no valid index to announce. Otherwise the whole range is, headers
    // included, rather than working out which rows changed.
    if (!m_rows.empty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1), roles);
}

// Not for headers: their `source` counts days and would pick an unrelated note.
const Note& MeetingsListModel::noteAt(const Row& row) const {
    return row.kind == RowKind::searchResult ? m_results.at(row.source).note : m_notes.at(row.source);
}

QUuid MeetingsListModel::idAt(int row) const {
    // A row past the end gets no null id: std::vector::at throws.
    const auto& entry = m_rows.at(row);
    return entry.kind == RowKind::header ? QUuid() : noteAt(entry).id;
}

int MeetingsListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant MeetingsListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const auto& row = m_rows.at(index.row());
    // Answered ahead of the header branch, since it is the one role that every kind of row has.
    if (role == KindRole)
        return int(row.kind);
    // From here on a header has left, so noteAt() may be used.
    if (row.kind == RowKind::header)
        return role == Qt::DisplayRole ? QVariant(dayHeaderTitle(m_days.at(row.source).startOfDay())) : QVariant();
    const Note& note = noteAt(row);
    switch (role) {
    case Qt::DisplayRole:
        return titleOf(row);
    case Qt::AccessibleTextRole:
        return spokenRow(row);
    case IdRole:
        return note.id;
    case TimeRole:
        return timeOfDay(note.createdAt.toLocalTime().time());
    // The spoken description is the painted snippet. A day's meeting has no value here, while a
    // hit without snippets gives an empty string.
    case Qt::AccessibleDescriptionRole:
    case SnippetRole: {
        if (row.kind != RowKind::searchResult)
            return {};
        const auto& snippets = m_results.at(row.source).matchingSnippets;
        return snippets.isEmpty() ? QString() : snippets.first().text;
    }
    case SnippetsPendingRole:
        return row.kind == RowKind::searchResult && m_results.at(row.source).snippetsPending;
    case SelectedRole:
        return m_selectedIds.contains(note.id);
    case ActiveRecordingRole:
        // An empty optional equals no id, so with nothing recording each meeting answers false.
        return m_activeRecordingId == note.id;
    default:
        return {};
    }
}

Qt::ItemFlags MeetingsListModel::flags(const QModelIndex& index) const {
    // A day's header is no stop for the keyboard nor for a screen reader.
    if (index.isValid() && index.row() < int(m_rows.size()) && m_rows.at(index.row()).kind == RowKind::header)
        return Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    return QAbstractListModel::flags(index);
}

QString MeetingsListModel::titleOf(const Row& row) const {
    const Note& note = noteAt(row);
    // Hits show the display title as it is; day rows name an untitled meeting.
    if (row.kind == RowKind::searchResult)
        return note.displayTitle();
    return note.title.isEmpty() ? untitledMeetingTitle : note.title;
}

QString MeetingsListModel::spokenRow(const Row& row) const {
    const Note& note = noteAt(row);
    QStringList parts;
    // A hit without a title shows none, and is read by its day and time.
    if (const QString title = titleOf(row); !title.trimmed().isEmpty())
        parts.append(title);
    // The full creation time will do for the day's title, as its format shows only the date.
    parts.append({dayHeaderTitle(note.createdAt), timeOfDay(note.createdAt.toLocalTime().time())});
    if (m_activeRecordingId == note.id)
        parts.append(QStringLiteral("recording"));
    return parts.join(QStringLiteral(", "));
}
