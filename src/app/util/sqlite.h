#pragma once
// A thin RAII layer over the system SQLite: a connection, prepared statements with typed
// binding, transactions and the user version. Every query of the application goes through
// Statement, so values are always bound, never spliced into SQL text.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "util/errors.h"

struct sqlite3;
struct sqlite3_stmt;

namespace quillon {

class SqliteError : public Error {
public:
    SqliteError(const QString &message, int code) : Error(message), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

class Database;

// One prepared statement. Bind with bind()/bindAll(), then step() row by row or exec().
class Statement {
public:
    Statement(Database &db, const QString &sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    Statement(Statement &&other) noexcept;

    // Parameters are 1-based as in SQLite. A null QString binds NULL.
    Statement &bind(int index, const QString &value);
    Statement &bind(int index, const char *value) { return bind(index, QString::fromUtf8(value)); }
    Statement &bind(int index, int64_t value);
    Statement &bind(int index, int value) { return bind(index, int64_t(value)); }
    Statement &bind(int index, bool value) { return bind(index, int64_t(value ? 1 : 0)); }
    Statement &bind(int index, double value);
    Statement &bind(int index, const QByteArray &blob);
    Statement &bind(int index, std::nullptr_t);
    template <typename T> Statement &bind(int index, const std::optional<T> &value)
    {
        return value ? bind(index, *value) : bind(index, nullptr);
    }
    template <typename... Args> Statement &bindAll(const Args &...args)
    {
        int i = 1;
        (bind(i++, args), ...);
        return *this;
    }

    bool step();        // true while a row is available
    void exec();        // runs to completion, ignoring rows
    void reset();       // ready to run again; bindings are kept

    bool isNull(int col) const;
    QString text(int col) const;
    int64_t int64(int col) const;
    std::optional<int64_t> optInt64(int col) const;
    std::optional<QString> optText(int col) const;
    double real(int col) const;
    QByteArray blob(int col) const;
    // The UTF-8 bytes of a text column in place, without a copy: valid until the next
    // step(), reset() or read of the same column as another type. NULL reads as empty.
    std::string_view textBytes(int col) const;
    int columnCount() const;

private:
    Database *db_;
    sqlite3_stmt *stmt_ = nullptr;
    QByteArray sql_;
};

class Database {
public:
    // How long a statement waits for another connection's lock before failing: another
    // process (quillonctl, a second window) may hold the write lock briefly.
    static constexpr int kBusyTimeoutMs = 5000;
    // A page cache for work that reads each page about once (a search from the command line,
    // the rescan's load of what it compares against): its pages are reused in turn, where a
    // cache that grows takes fresh memory, and a page fault, for every page read. 32 pages
    // still hold the inner pages of every tree such work walks.
    static constexpr int kReadOncePageCache = 32;

    enum class Access { ReadWrite, ReadOnly };

    // Opens the file (a path or a file: URI); ReadWrite creates it when missing. Throws
    // SqliteError on failure.
    explicit Database(const QString &path, Access access = Access::ReadWrite);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    void exec(const QString &sql); // one or more statements, no parameters
    template <typename... Args> void exec(const QString &sql, const Args &...args)
    {
        Statement st(*this, sql);
        st.bindAll(args...);
        st.exec();
    }

    int userVersion();
    void setUserVersion(int version);
    // The main database's page cache, in pages. Only the speed changes, never an answer.
    void setPageCacheLimit(int pages);
    int changes() const;
    int64_t lastInsertRowId() const;
    const QString &path() const { return path_; }
    sqlite3 *handle() const { return db_; }

    [[noreturn]] void fail(int code, const QString &what) const;

private:
    friend class Statement;
    // Prepared statements are kept after use, reset and unbound, keyed by their SQL text, so
    // the same query run again skips parsing and planning (most of its cost for one-row
    // statements). A statement in use is taken out; a second user of the same text while the
    // first is active gets a fresh one.
    sqlite3_stmt *takeCached(const QByteArray &sql);
    void giveBack(const QByteArray &sql, sqlite3_stmt *stmt);

    sqlite3 *db_ = nullptr;
    QString path_;
    QHash<QByteArray, sqlite3_stmt *> idle_;
};

// BEGIN IMMEDIATE on construction; ROLLBACK on destruction unless commit() ran.
// Nested use is not supported: SQLite has one transaction per connection.
class Transaction {
public:
    explicit Transaction(Database &db);
    ~Transaction();
    void commit();

private:
    Database &db_;
    bool done_ = false;
};

// Length of a text as SQLite's length()/substr() count it: in code points, not UTF-16 units.
int64_t sqlLength(const QString &text);

// "?,?,?" with n placeholders, for IN lists built only from placeholders.
QString placeholders(qsizetype n);

} // namespace quillon
