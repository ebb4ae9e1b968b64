/*
 * Owns one prepared SQLite statement and finalises it once. Values are bound first, then step()
 * moves from row to row or run() goes through to the end, and the column readers look at the
 * current row. A move leaves the source with a null handle, which sqlite3_finalize() ignores.
 */
#include "SQLiteStatement.h"

#include <sqlite3.h>

#include <utility>

SQLiteStatement::SQLiteStatement(SQLiteStatement&& other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr)) {}

SQLiteStatement& SQLiteStatement::operator=(SQLiteStatement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(m_handle);
        m_handle = std::exchange(other.m_handle, nullptr);
    }
    return *this;
}

SQLiteStatement::~SQLiteStatement() { sqlite3_finalize(m_handle); }

void SQLiteStatement::bind(int index, const QString& text) {
    const auto utf8 = text.toUtf8();
    // `utf8` is gone when this returns, so SQLITE_TRANSIENT has SQLite take a copy.
    sqlite3_bind_text(m_handle, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void SQLiteStatement::bind(int index, double number) { sqlite3_bind_double(m_handle, index, number); }

void SQLiteStatement::bind(int index, qint64 number) { sqlite3_bind_int64(m_handle, index, number); }

void SQLiteStatement::reset() { sqlite3_reset(m_handle); }

int SQLiteStatement::step() { return sqlite3_step(m_handle); }

bool SQLiteStatement::run() {
    int result;
    while ((result = step()) == SQLITE_ROW) {
    }
    return result == SQLITE_DONE;
}

bool SQLiteStatement::isNull(int column) const { return sqlite3_column_type(m_handle, column) == SQLITE_NULL; }

QString SQLiteStatement::text(int column) const {
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_handle, column));
    // The byte count is asked for after the text, since reading the text may convert the value to
    // UTF-8 and change its length.
    return QString::fromUtf8(data, sqlite3_column_bytes(m_handle, column));
}

double SQLiteStatement::real(int column) const { return sqlite3_column_double(m_handle, column); }

qint64 SQLiteStatement::integer(int column) const { return sqlite3_column_int64(m_handle, column); }
