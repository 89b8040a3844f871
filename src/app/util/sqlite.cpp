/*
 * Implements the SQLite wrapper. Database owns the connection and a cache of idle prepared
 * statements keyed by SQL text. Statement takes one from that cache or prepares a fresh one, and
 * hands it back on destruction. Transaction brackets work between BEGIN IMMEDIATE and COMMIT or
 * ROLLBACK. Every failure becomes a SqliteError carrying SQLite's result code, which is an
 * extended code since the constructor turns those on. A Statement keeps a pointer to its Database,
 * so each Statement must be destroyed before that Database.
 */
#include "util/sqlite.h"

#include <sqlite3.h>

#include <utility>

namespace quillon {

Database::Database(const QString &path, Access access) : path_(path)
{
    const int mode = access == Access::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    // NOMUTEX leaves locking to the caller, so the connection must be used by one thread at a
    // time. URI lets a "file:" address with query options open as well as a plain path.
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db_, mode | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails, and the message comes from
        // that handle; a null handle means the allocation itself failed.
        const QString msg = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("out of memory");
        // The handle must be closed even after a failed open; closing null does nothing.
        sqlite3_close(db_);
        db_ = nullptr;
        throw SqliteError(QStringLiteral("cannot open database %1: %2").arg(path, msg), rc);
    }
    // With extended codes on, SqliteError::code() tells apart variants such as the kinds of busy
    // or constraint errors.
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
}

Database::~Database()
{
    // Only idle statements are finalized here; a statement still held by a live Statement is not
    // in idle_.
    for (sqlite3_stmt *st : std::as_const(idle_))
        sqlite3_finalize(st);
    if (db_)
        sqlite3_close_v2(db_);
}

sqlite3_stmt *Database::takeCached(const QByteArray &sql)
{
    auto it = idle_.find(sql);
    if (it == idle_.end())
        return nullptr;
    sqlite3_stmt *st = it.value();
    // Taken out of the cache, so a second Statement with the same text, made while this one lives,
    // prepares its own.
    idle_.erase(it);
    return st;
}

void Database::giveBack(const QByteArray &sql, sqlite3_stmt *stmt)
{
    constexpr qsizetype kMaxCached = 64;
    // Reset and unbound, the next user starts from the first row with every parameter NULL.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    // At most 64 statements stay cached, one per SQL text; a second copy of the same text, left by
    // overlapping use, is finalized.
    if (idle_.size() >= kMaxCached || idle_.contains(sql)) {
        sqlite3_finalize(stmt);
        return;
    }
    idle_.insert(sql, stmt);
}

void Database::fail(int code, const QString &what) const
{
    // errmsg reports the connection's most recent error, so this must run right after the failing
    // call.
    throw SqliteError(QStringLiteral("%1: %2").arg(what, QString::fromUtf8(sqlite3_errmsg(db_))), code);
}

void Database::exec(const QString &sql)
{
    char *err = nullptr;
    // sqlite3_exec runs every statement in the text in turn; err is allocated by SQLite and freed
    // with sqlite3_free, which accepts null.
    const int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        const QString msg = err ? QString::fromUtf8(err) : QString();
        sqlite3_free(err);
        throw SqliteError(QStringLiteral("SQL error: %1").arg(msg), rc);
    }
}

// SQLite reads a negative cache_size as a size in KiB rather than pages.
void Database::setPageCacheLimit(int pages)
{
    // PRAGMA takes no parameters; the value is an int formatted here.
    exec(QStringLiteral("PRAGMA main.cache_size = %1").arg(pages));
}

int Database::userVersion()
{
    Statement st(*this, QStringLiteral("PRAGMA user_version"));
    // No row reads as version 0.
    return st.step() ? int(st.int64(0)) : 0;
}

void Database::setUserVersion(int version)
{
    // PRAGMA takes no parameters; the value is an int we format ourselves.
    exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

int Database::changes() const { return sqlite3_changes(db_); }
int64_t Database::lastInsertRowId() const { return sqlite3_last_insert_rowid(db_); }

Statement::Statement(Database &db, const QString &sql) : db_(&db), sql_(sql.toUtf8())
{
    // A cached statement comes back already reset and unbound, so it needs no preparing.
    stmt_ = db.takeCached(sql_);
    if (stmt_)
        return;
    // The byte length is passed explicitly, and with no tail pointer only the first statement of
    // the text is compiled.
    const int rc = sqlite3_prepare_v2(db.handle(), sql_.constData(), int(sql_.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK)
        db.fail(rc, QStringLiteral("SQL error"));
}

Statement::Statement(Statement &&other) noexcept : db_(other.db_), stmt_(other.stmt_), sql_(std::move(other.sql_))
{
    // The moved-from object holds no statement, so its destructor gives nothing back.
    other.stmt_ = nullptr;
}

Statement::~Statement()
{
    // The statement goes back to the cache instead of being finalized.
    if (stmt_)
        db_->giveBack(sql_, stmt_);
}

Statement &Statement::bind(int index, const QString &value)
{
    int rc;
    // A null QString binds NULL, while an empty but non-null one binds ''.
    if (value.isNull()) {
        rc = sqlite3_bind_null(stmt_, index);
    } else {
        const QByteArray utf8 = value.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes; utf8 is destroyed at the end of this
        // block.
        rc = sqlite3_bind_text(stmt_, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK)
        db_->fail(rc, QStringLiteral("bind"));
    return *this;
}

Statement &Statement::bind(int index, int64_t value)
{
    const int rc = sqlite3_bind_int64(stmt_, index, value);
    if (rc != SQLITE_OK)
        db_->fail(rc, QStringLiteral("bind"));
    return *this;
}

Statement &Statement::bind(int index, double value)
{
    const int rc = sqlite3_bind_double(stmt_, index, value);
    if (rc != SQLITE_OK)
        db_->fail(rc, QStringLiteral("bind"));
    return *this;
}

Statement &Statement::bind(int index, const QByteArray &blob)
{
    const int rc = sqlite3_bind_blob(stmt_, index, blob.constData(), int(blob.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        db_->fail(rc, QStringLiteral("bind"));
    return *this;
}

Statement &Statement::bind(int index, std::nullptr_t)
{
    const int rc = sqlite3_bind_null(stmt_, index);
    if (rc != SQLITE_OK)
        db_->fail(rc, QStringLiteral("bind"));
    return *this;
}

bool Statement::step()
{
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Reset after an error, so the statement is in a usable state when it is given back to the
    // cache.
    sqlite3_reset(stmt_);
    db_->fail(rc, QStringLiteral("SQL error"));
}

void Statement::exec()
{
    while (step()) {
    }
}

void Statement::reset() { sqlite3_reset(stmt_); }

bool Statement::isNull(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }

QString Statement::text(int col) const
{
    // The text is fetched before its byte count, so the count measures that UTF-8 text; a NULL
    // column gives a null pointer, and therefore a null QString, distinct from ''.
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, col));
    const int n = sqlite3_column_bytes(stmt_, col);
    return p ? QString::fromUtf8(p, n) : QString();
}

int64_t Statement::int64(int col) const { return sqlite3_column_int64(stmt_, col); }

std::optional<int64_t> Statement::optInt64(int col) const
{
    if (isNull(col))
        return std::nullopt;
    return int64(col);
}

std::optional<QString> Statement::optText(int col) const
{
    if (isNull(col))
        return std::nullopt;
    return text(col);
}

double Statement::real(int col) const { return sqlite3_column_double(stmt_, col); }

QByteArray Statement::blob(int col) const
{
    const auto *p = static_cast<const char *>(sqlite3_column_blob(stmt_, col));
    const int n = sqlite3_column_bytes(stmt_, col);
    // A NULL column and a zero-length blob both read as an empty QByteArray.
    return p ? QByteArray(p, n) : QByteArray();
}

std::string_view Statement::textBytes(int col) const
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, col));
    const int n = sqlite3_column_bytes(stmt_, col);
    return p ? std::string_view(p, size_t(n)) : std::string_view();
}

int Statement::columnCount() const { return sqlite3_column_count(stmt_); }

// IMMEDIATE takes the write lock at once, so a lock held elsewhere shows up here (after the busy
// timeout) instead of at the first write.
Transaction::Transaction(Database &db) : db_(db) { db_.exec(QStringLiteral("BEGIN IMMEDIATE")); }

Transaction::~Transaction()
{
    // The destructor also runs during stack unwinding and must not throw, so a failed ROLLBACK is
    // swallowed.
    if (!done_) {
        try {
            db_.exec(QStringLiteral("ROLLBACK"));
        } catch (...) {
            // The transaction may already have been rolled back by SQLite itself.
        }
    }
}

void Transaction::commit()
{
    // done_ is set only after COMMIT succeeds; a failed COMMIT throws and leaves the rollback to
    // the destructor.
    db_.exec(QStringLiteral("COMMIT"));
    done_ = true;
}

int64_t sqlLength(const QString &text)
{
    int64_t n = 0;
    // Each pair of UTF-16 units counts once: "a😀" is three units but two code points.
    for (qsizetype i = 0; i < text.size(); ++i)
        if (!text.at(i).isLowSurrogate())
            ++n;
    return n;
}

QString placeholders(qsizetype n)
{
    QString s;
    // n = 3 gives "?,?,?"; n = 0 gives an empty string.
    s.reserve(n * 2);
    for (qsizetype i = 0; i < n; ++i) {
        if (i)
            s += QLatin1Char(',');
        s += QLatin1Char('?');
    }
    return s;
}

} // namespace quillon
