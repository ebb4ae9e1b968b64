#pragma once

#include <QString>

struct sqlite3_stmt;

// One prepared statement, finalized when the object goes away. Move-only.
// Used only by the thread that owns its connection.
class SQLiteStatement {
public:
    SQLiteStatement() = default;
    explicit SQLiteStatement(sqlite3_stmt* handle) : m_handle(handle) {}
    SQLiteStatement(SQLiteStatement&& other) noexcept;
    SQLiteStatement& operator=(SQLiteStatement&& other) noexcept;
    SQLiteStatement(const SQLiteStatement&) = delete;
    SQLiteStatement& operator=(const SQLiteStatement&) = delete;
    ~SQLiteStatement();

    // False when preparing failed; the connection holds the reason.
    bool isValid() const { return m_handle != nullptr; }

    // Text is copied by SQLite at bind time. Indexes count from 1.
    void bind(int index, const QString& text);
    void bind(int index, double number);
    void bind(int index, qint64 number);

    // Makes the statement ready to step again from the start; bindings stay.
    void reset();

    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step();
    // Steps until the statement is done; true when it finished with SQLITE_DONE.
    bool run();

    // Columns count from 0.
    bool isNull(int column) const;
    QString text(int column) const;
    double real(int column) const;
    qint64 integer(int column) const;

private:
    sqlite3_stmt* m_handle = nullptr;
};
