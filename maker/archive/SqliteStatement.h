/*
 * Carries an SQLite statement from preparation to finalisation: parameters are bound by index from
 * 1, step() runs it, and the readers fetch columns of the current row, counted from 0. Preparation
 * happens once, in the constructor; if it fails, ok() is false and step() answers SQLITE_ERROR, so
 * a caller may bind first and look at the result afterwards. Text and blobs are copied out and
 * outlive the next step().
 */
#pragma once

#include <QByteArray>
#include <QString>

#include <sqlite3.h>

// One prepared statement, finalised when it goes.
class Statement {
public:
    Statement(sqlite3* db, const QByteArray& sql) {
        m_ok = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &m_statement, nullptr) ==
               SQLITE_OK;
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    // A copy would finalise the same handle a second time.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return m_ok; }
    Statement& bind(int index, const QString& text) {
        if (text.isNull()) {
            sqlite3_bind_null(m_statement, index);
        } else {
            // SQLITE_TRANSIENT has SQLite take its own copy, since utf8 is gone when this block
            // ends.
            const QByteArray utf8 = text.toUtf8();
            sqlite3_bind_text(m_statement, index, utf8.constData(), int(utf8.size()),
                              SQLITE_TRANSIENT);
        }
        return *this;
    }
    Statement& bindBlob(int index, const QByteArray& bytes) {
        if (bytes.isNull())
            sqlite3_bind_null(m_statement, index);
        else
            sqlite3_bind_blob64(m_statement, index, bytes.constData(), sqlite3_uint64(bytes.size()),
                                SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bind(int index, qint64 number) {
        sqlite3_bind_int64(m_statement, index, number);
        return *this;
    }
    Statement& bindNull(int index) {
        sqlite3_bind_null(m_statement, index);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error.
    int step() { return m_ok ? sqlite3_step(m_statement) : SQLITE_ERROR; }
    void reset() {
        // Resetting alone keeps the bound values; clearing makes each parameter NULL again, so a
        // rerun binds them anew.
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }

    QString text(int column) const {
        // Read before the byte count, which must describe the text after any conversion to UTF-8.
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
        return bytes ? QString::fromUtf8(bytes, sqlite3_column_bytes(m_statement, column))
                     : QString();
    }
    QByteArray blob(int column) const {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(m_statement, column));
        return bytes ? QByteArray(bytes, sqlite3_column_bytes(m_statement, column)) : QByteArray();
    }
    qint64 number(int column) const { return sqlite3_column_int64(m_statement, column); }
    bool isNull(int column) const {
        return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
    }

private:
    sqlite3_stmt* m_statement = nullptr;
    bool m_ok = false;
};
