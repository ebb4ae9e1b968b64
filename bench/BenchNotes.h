#pragma once

// What the benchmarks over a large notes file share: made-up text, writing
// many notes into the file at once, and percentiles of the timings.

#include "store/IsoDate.h"
#include "store/Note.h"

#include <QString>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iterator>
#include <random>
#include <vector>

namespace BenchNotes {

// Deterministic pseudo-text: distinct made-up words drawn with a Zipf-like
// frequency, so some words are everywhere and most are rare, as in speech.
class TextGenerator {
public:
    static constexpr int vocabularySize = 20000;

    explicit TextGenerator(unsigned seed) : m_random(seed) {
        const char* syllables[] = {"ka", "lo", "mi", "ne", "ru", "sa", "ti", "vo", "be", "da", "fi", "go",
                                   "hu", "je", "pa", "qui", "ro", "su", "ta", "wen", "xi", "yo", "ze", "mar"};
        const int count = int(std::size(syllables));
        for (int i = 0; m_words.size() < vocabularySize; ++i) {
            QString word;
            for (int n = i + 1; n > 0; n /= count)
                word += QLatin1String(syllables[n % count]);
            m_words.push_back(word);
        }
        double sum = 0;
        for (int rank = 1; rank <= vocabularySize; ++rank)
            m_cumulative.push_back(sum += 1.0 / rank);
    }

    const QString& word(int rank) const { return m_words.at(rank); }

    QString words(int count) {
        QString text;
        text.reserve(count * 7);
        std::uniform_real_distribution<double> pick(0, m_cumulative.back());
        for (int i = 0; i < count; ++i) {
            const auto rank = std::lower_bound(m_cumulative.begin(), m_cumulative.end(), pick(m_random)) -
                              m_cumulative.begin();
            text += m_words[rank];
            text += (i % 14 == 13) ? QLatin1String(". ") : QLatin1String(" ");
        }
        return text;
    }

    // Three words that are neither common nor very rare.
    QString title() {
        std::uniform_int_distribution<int> rank(200, 8000);
        return word(rank(m_random)) + ' ' + word(rank(m_random)) + ' ' + word(rank(m_random));
    }

private:
    std::mt19937 m_random;
    std::vector<QString> m_words;
    std::vector<double> m_cumulative;
};

// A meeting with a transcript, AI notes and typed notes of the given numbers
// of words, made an hour after the meeting `index - 1`.
inline Note meeting(TextGenerator& text, int index, int transcriptWords, int aiWords, int userWords) {
    Note note;
    note.title = text.title();
    note.rawTranscript = text.words(transcriptWords);
    note.formattedNotes = QStringLiteral("# ") + note.title + QLatin1Char('\n') + text.words(aiWords);
    note.userNotes = text.words(userWords);
    note.totalMeetingTime = 1800 + index % 1800;
    note.createdAt = QDateTime(QDate(2022, 1, 1), QTime(9, 0), Qt::UTC).addSecs(qint64(index) * 3600);
    note.updatedAt = note.createdAt;
    return note;
}

// Writes `count` notes, `make(0)` to `make(count - 1)`, into the notes table of
// a file the store has created, in one transaction and past the store, so that
// filling ten thousand notes takes seconds rather than minutes.
inline void insert(const QString& path, int count, const std::function<Note(int)>& make) {
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO notes (id, title, raw_transcript, formatted_notes, user_notes, "
                       "structured_transcript, recording_path, created_at, updated_at, total_meeting_time, "
                       "ai_conversation) VALUES (?, ?, ?, ?, ?, '[]', '', ?, ?, ?, '[]');",
                       -1, &insert, nullptr);
    for (int i = 0; i < count; ++i) {
        const Note note = make(i);
        const QByteArray values[] = {note.id.toString(QUuid::WithoutBraces).toUpper().toUtf8(), note.title.toUtf8(),
                                     note.rawTranscript.toUtf8(), note.formattedNotes.toUtf8(),
                                     note.userNotes.toUtf8(), IsoDate::format(note.createdAt).toUtf8(),
                                     IsoDate::format(note.updatedAt).toUtf8()};
        for (int column = 0; column < int(std::size(values)); ++column)
            sqlite3_bind_text(insert, column + 1, values[column].constData(), int(values[column].size()),
                              SQLITE_TRANSIENT);
        sqlite3_bind_double(insert, 8, note.totalMeetingTime);
        if (sqlite3_step(insert) != SQLITE_DONE)
            std::fprintf(stderr, "insert failed: %s\n", sqlite3_errmsg(db));
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// The value that the fraction `p` (0 to 1) of the values do not exceed (nearest rank).
inline double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values.at(std::min(values.size() - 1, size_t(std::ceil(p * double(values.size()))) - 1));
}

} // namespace BenchNotes
