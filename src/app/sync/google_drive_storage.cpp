/*
 * Maps library-relative paths onto Google Drive item ids and runs listing, download, upload,
 * trashing and time queries against the Drive v3 REST API. Each path operation (ensureDir, list,
 * readFile, write, deleteFile, lastModified) first calls requireConnection, which throws without
 * an access token and otherwise makes sure the root folder's id is known. resolve then turns a
 * path into an id by walking parent folders down from that root, answering from idCache_ when it
 * can and sharing concurrent lookups of one key through SingleFlight. Every HTTP call goes through
 * request, which gets a token, refreshing it when close to expiry, and counts the send. A 404 on a
 * cached id drops that id with forget and retries once, while generation_ keeps refreshes and root
 * lookups that finish after a credential change from installing anything.
 */
#include "sync/google_drive_storage.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "util/cloud_errors.h"
#include "util/config.h"

namespace quillon {

namespace {

// Verbs and types as values: GCC cannot take a string literal into a coroutine call.
const QByteArray kGet("GET"), kPost("POST"), kPatch("PATCH");
const QByteArray kJson("application/json"), kMarkdown("text/markdown");

// A QString copy of the folder MIME type, used both inside query strings and when comparing the
// mimeType field of listed items.
const QString kFolderMimeText = QString::fromLatin1(GoogleDriveStorage::kFolderMime);
// token() refreshes once fewer than this many milliseconds remain: with an expiry at 1,000,000 ms,
// a call at 940,001 ms refreshes and a call at 940,000 ms does not.
constexpr int64_t kRefreshMarginMs = 60000;

// Everything before the last slash: "a/b/c.md" gives "a/b", and "c.md" gives the empty path, which
// resolve treats as the root folder.
QString parentOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

// lastIndexOf answers -1 when there is no slash, so mid(0) keeps the whole path: "a/b.md" gives
// "b.md" and "b.md" gives "b.md".
QString nameOf(const QString &path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

// Backslashes become slashes and "." becomes the empty path, so "a\\b.md" and "a/b.md" share one
// cache key, and "." resolves to the root.
QString normalised(QString path)
{
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path == QLatin1String(".") ? QString() : path;
}

QByteArray compact(const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

// JSON bodies are built outside the coroutines (GCC cannot brace-initialise from string
// literals inside a coroutine body).
QByteArray folderMeta(const QString &name, const QString &parentId)
{
    // The folder MIME type makes Drive create a folder rather than a file, and the one-element
    // parents array places it under parentId.
    return compact(QJsonObject{{"name", name}, {"mimeType", kFolderMimeText}, {"parents", QJsonArray{parentId}}});
}
QByteArray fileMeta(const QString &name, const QString &parentId)
{
    return compact(QJsonObject{{"name", name}, {"parents", QJsonArray{parentId}}});
}
// A time Drive accepts for modifiedTime: RFC 3339 in UTC with milliseconds.
QString rfc3339(int64_t ms)
{
    // A UTC spec with ISODateWithMs gives the form Drive expects, for example 0 ms gives
    // "1970-01-01T00:00:00.000Z".
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}
// The metadata of a new file, with its modification time when one is to be kept.
QByteArray fileMetaAt(const QString &name, const QString &parentId, int64_t modifiedMs)
{
    return compact(QJsonObject{{"name", name}, {"parents", QJsonArray{parentId}}, {"modifiedTime", rfc3339(modifiedMs)}});
}
// Update metadata holding only modifiedTime, so a multipart update leaves the name and parents as
// they are.
QByteArray timeMeta(int64_t modifiedMs) { return compact(QJsonObject{{"modifiedTime", rfc3339(modifiedMs)}}); }

// A multipart/related body: the JSON metadata, then the note's bytes.
const QByteArray kBoundary = "quillon_boundary_7c3f";
// Each part opens with "--" and the boundary, followed by its own Content-Type and a blank line.
// The closing delimiter adds a trailing "--". The JSON part must come first for Drive to read it
// as metadata.
QByteArray multipartBody(const QByteArray &meta, const QByteArray &bytes)
{
    QByteArray body;
    body += "--" + kBoundary + "\r\nContent-Type: application/json; charset=UTF-8\r\n\r\n";
    body += meta;
    body += "\r\n--" + kBoundary + "\r\nContent-Type: text/markdown\r\n\r\n";
    body += bytes;
    body += "\r\n--" + kBoundary + "--";
    return body;
}
// The request's Content-Type names the same boundary that multipartBody writes, so the server can
// split the two parts.
const QByteArray kMultipartType = "multipart/related; boundary=" + kBoundary;

// Deletion is a PATCH setting trashed to true, so the item moves to Drive's trash instead of being
// erased.
QByteArray trashedBody() { return compact(QJsonObject{{"trashed", true}}); }

// refused is true for 401, and for a 403 whose body lacks "xceeded": a 403 mentioning
// storageQuotaExceeded gives false, a bare 403 gives true.
CloudHttpError failure(const QString &what, const http::Response &r)
{
    // Drive answers 403 for spent rate limits and a full quota too ("userRateLimitExceeded",
    // "storageQuotaExceeded"); those are no verdict on the sign-in.
    const bool refused = r.status == 401 || (r.status == 403 && !r.body.contains("xceeded"));
    return CloudHttpError(QString::fromLatin1(GoogleDriveStorage::kId), what + QStringLiteral(": ") + r.statusAndBody(),
                          r.status, refused);
}

} // namespace

GoogleDriveStorage::GoogleDriveStorage(QString rootName, QString apiUrl, GoogleOAuthSettings oauth)
    : rootName_(std::move(rootName)), apiUrl_(std::move(apiUrl)), oauth_(std::move(oauth))
{
    while (apiUrl_.endsWith(QLatin1Char('/')))
        apiUrl_.chop(1);
}

// The defaults passed to config::value apply when a setting is absent.
std::unique_ptr<GoogleDriveStorage> GoogleDriveStorage::fromConfig()
{
    return std::make_unique<GoogleDriveStorage>(
        config::value(QStringLiteral("cloud_root_folder"), QStringLiteral("Quillon")),
        config::value(QStringLiteral("google_api_url"), QStringLiteral("https://www.googleapis.com")),
        GoogleOAuthSettings::fromConfig());
}

// Wraps the value in single quotes after escaping each quote: Bob's becomes 'Bob\'s'.
QString GoogleDriveStorage::quote(const QString &value)
{
    QString v = value;
    v.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

// Bumping generation_ makes any refresh already in flight see a different generation and leave
// these tokens untouched; cached ids are kept.
void GoogleDriveStorage::setTokens(QString access, std::optional<QString> refresh, int64_t expiresAtMs)
{
    ++generation_;
    access_ = std::move(access);
    refresh_ = std::move(refresh);
    expiresAtMs_ = expiresAtMs;
}

// Besides the credentials, every cached id is dropped, the root's included, and generation_ is
// bumped so late refreshes and root lookups install nothing; the next path operation throws
// CloudAuthRequired.
void GoogleDriveStorage::disconnect()
{
    ++generation_;
    access_.clear();
    refresh_.reset();
    expiresAtMs_ = 0;
    rootId_.reset();
    idCache_.clear();
}

// Replies are children of nam_, so findChildren reaches each request still open.
void GoogleDriveStorage::abortRequests()
{
    for (QNetworkReply *reply : nam_.findChildren<QNetworkReply *>())
        reply->abort();
}

QCoro::Task<void> GoogleDriveStorage::connect(std::shared_ptr<GoogleAuthCancel> cancel)
{
    // A copy, so the per-call cancel never stays in the stored authOptions_.
    GoogleAuthOptions options = authOptions_;
    options.cancel = std::move(cancel);
    const std::optional<GoogleTokens> tokens = co_await runGoogleAuth(nam_, oauth_, std::move(options));
    // Throwing before disconnect() leaves the tokens held before in place when no tokens come
    // back.
    if (!tokens)
        throw CloudAuthRequired(displayName());
    disconnect(); // a new account may see another tree: no cached id survives
    // A second bump of generation_ after the one in disconnect(), and the new credentials replace
    // the old.
    setTokens(tokens->accessToken, tokens->refreshToken, tokens->expiresAtMs);
    // Lets the owner persist the fresh tokens.
    if (onTokens_)
        onTokens_(*tokens);
}

// Throws without an access token. Refreshes only when a refresh token exists and expiry is within
// kRefreshMarginMs; with no refresh token, the current access token is returned even when it has
// expired.
QCoro::Task<QString> GoogleDriveStorage::token()
{
    if (access_.isEmpty())
        throw CloudAuthRequired(displayName());
    if (refresh_ && expiresAtMs_ - kRefreshMarginMs < QDateTime::currentMSecsSinceEpoch()) {
        // refreshes_ is keyed by generation, so every caller of one credential generation awaits a
        // single refresh request.
        const quint64 generation = generation_;
        const QString refreshToken = *refresh_;
        // Named first: GCC 12 destroys a callable converted inside a co_await operand twice.
        std::function<QCoro::Task<GoogleTokens>()> renew = [this, refreshToken, generation] {
            return refresh(refreshToken, generation);
        };
        co_await refreshes_.run(generation, renew);
        if (access_.isEmpty())
            throw CloudAuthRequired(displayName()); // disconnected while the refresh ran
    }
    co_return QString(access_); // a copy: QCoro moves from an lvalue handed to co_return
}

// The new tokens are installed only when no setTokens, connect or disconnect happened meanwhile;
// either way they are returned to everyone waiting in refreshes_.
QCoro::Task<GoogleTokens> GoogleDriveStorage::refresh(QString refreshToken, quint64 generation)
{
    GoogleTokens tokens = co_await refreshGoogleToken(nam_, oauth_, refreshToken);
    if (generation == generation_) {
        access_ = tokens.accessToken;
        refresh_ = tokens.refreshToken;
        expiresAtMs_ = tokens.expiresAtMs;
        if (onTokens_)
            onTokens_(tokens);
    }
    co_return tokens;
}

// With an empty query no "?" is added. For example, url("/drive/v3/files", {{"fields","id"}})
// gives apiUrl_ + "/drive/v3/files?fields=id", with the values form-encoded.
QString GoogleDriveStorage::url(const QString &path, const QList<QPair<QString, QString>> &query) const
{
    QString out = apiUrl_ + path;
    if (!query.isEmpty())
        out += QLatin1Char('?') + QString::fromLatin1(http::formEncode(query));
    return out;
}

QCoro::Task<http::Response> GoogleDriveStorage::request(QByteArray verb, QString pathAndQuery, QByteArray body,
                                                        QByteArray contentType, QString what,
                                                        std::optional<std::chrono::milliseconds> timeout)
{
    // The token comes first, so a missing sign-in throws and a near expiry refreshes before
    // anything is sent.
    const QString bearer = co_await token();
    QNetworkRequest request{QUrl(pathAndQuery, QUrl::StrictMode)};
    request.setRawHeader("Authorization", "Bearer " + bearer.toUtf8());
    if (!contentType.isEmpty())
        request.setRawHeader("Content-Type", contentType);
    // The caller's timeout wins, else timeout_; write passes one scaled by the upload size.
    request.setTransferTimeout(int(timeout.value_or(timeout_).count()));
    // Counts each send, so retries after a 404 count too.
    ++requests_;
    co_return co_await http::send(nam_, request, verb, body, what);
}

// Fails before any network traffic when no access token is held, then makes sure rootId_ is set.
QCoro::Task<void> GoogleDriveStorage::requireConnection()
{
    if (access_.isEmpty())
        throw CloudAuthRequired(displayName());
    co_await ensureRoot();
}

QCoro::Task<void> GoogleDriveStorage::ensureRoot()
{
    if (!rootId_)
        co_await ensureRootFolder();
}

// token() runs first so missing credentials throw before the shared lookup. The result is stored
// only if the generation is unchanged, and it is also cached under the empty path. The folder's
// name is returned, not its id.
QCoro::Task<QString> GoogleDriveStorage::ensureRootFolder()
{
    co_await token();
    const quint64 generation = generation_;
    std::function<QCoro::Task<QString>()> find = [this] { return lookupRoot(); };
    // Concurrent callers of one generation share one lookupRoot request.
    const QString id = co_await rootLookups_.run(generation, find);
    if (generation == generation_) {
        rootId_ = id;
        idCache_.insert(QString(), id);
    }
    co_return QString(rootName_);
}

// Looks for a non-trashed folder of rootName_ directly under Drive's root. Only a 200 with no
// files leads to creating it, so a failed listing never makes a second folder. With several
// matches, pageSize 1 keeps whichever Drive lists first.
QCoro::Task<QString> GoogleDriveStorage::lookupRoot()
{
    const QString what = QStringLiteral("Drive list root");
    const QString q = QStringLiteral("name=") + quote(rootName_) + QStringLiteral(" and 'root' in parents and mimeType=") +
                      quote(kFolderMimeText) + QStringLiteral(" and trashed=false");
    const QString address = url(QStringLiteral("/drive/v3/files"),
                   {{QStringLiteral("q"), q}, {QStringLiteral("fields"), QStringLiteral("files(id)")},
                    {QStringLiteral("pageSize"), QStringLiteral("1")}});
    const http::Response r = co_await request(kGet, address,
        {}, {}, what);
    if (r.status != 200)
        throw failure(what, r);
    const QJsonArray files = http::jsonObject(r, what).value(QStringLiteral("files")).toArray();
    if (!files.isEmpty()) {
        const QString id = files.first().toObject().value(QStringLiteral("id")).toString();
        if (id.isEmpty())
            throw Error(what + QStringLiteral(": malformed answer (a file without id)"));
        co_return id;
    }
    co_return co_await createFolder(rootName_, QStringLiteral("root"));
}

// Posts folder metadata and asks back only the id. Any non-success status throws, and an answer
// without an id is an Error.
QCoro::Task<QString> GoogleDriveStorage::createFolder(QString name, QString parentId)
{
    const QString what = QStringLiteral("Drive create folder");
    const QString address = url(QStringLiteral("/drive/v3/files"), {{QStringLiteral("fields"), QStringLiteral("id")}});
    const QByteArray meta = folderMeta(name, parentId);
    const http::Response r = co_await request(kPost, address, meta,
        kJson, what);
    if (!r.ok())
        throw failure(what, r);
    const QString id = http::jsonObject(r, what).value(QStringLiteral("id")).toString();
    if (id.isEmpty())
        throw Error(what + QStringLiteral(": malformed answer (no id)"));
    co_return id;
}

// An empty path clears the whole cache and the root id. Otherwise the path's key and every key
// below it go, while the slash in below spares siblings: forget("a") removes "a" and "a/x.md" but
// keeps "ab".
void GoogleDriveStorage::forget(const QString &path)
{
    if (path.isEmpty()) {
        rootId_.reset();
        idCache_.clear();
        return;
    }
    const QString below = path + QLatin1Char('/');
    for (auto it = idCache_.begin(); it != idCache_.end();) {
        if (it.key() == path || it.key().startsWith(below))
            it = idCache_.erase(it);
        else
            ++it;
    }
}

// The empty path means the root. A cached path returns with no request. Otherwise the key carries
// the createDirs flag ("0:a/b" or "1:a/b"), so a lookup that may create folders never joins one
// that may not.
QCoro::Task<std::optional<QString>> GoogleDriveStorage::resolve(QString pathIn, bool createDirs)
{
    const QString path = normalised(pathIn);
    if (path.isEmpty()) {
        co_await ensureRoot();
        co_return std::optional<QString>(rootId_);
    }
    if (const auto it = idCache_.constFind(path); it != idCache_.constEnd())
        co_return it.value();
    const QString key = (createDirs ? QStringLiteral("1:") : QStringLiteral("0:")) + path;
    std::function<QCoro::Task<std::optional<QString>>()> find = [this, path, createDirs] { return lookup(path, createDirs); };
    co_return co_await lookups_.run(key, find);
}

// Resolves the parent first, recursing toward the root, so ancestors are found, or created with
// createDirs, and cached top-down. Then one child is queried by name under the parent id, of any
// type.
QCoro::Task<std::optional<QString>> GoogleDriveStorage::lookup(QString path, bool createDirs)
{
    const QString what = QStringLiteral("Drive resolve");
    const QString parent = parentOf(path);
    const QString name = nameOf(path);
    for (int attempt = 0;; ++attempt) {
        // Recursion through resolve, so ancestors are shared with other callers through lookups_.
        const std::optional<QString> parentId = co_await resolve(parent, createDirs);
        if (!parentId)
            co_return std::nullopt;
        // Another caller may have learnt the id while this one waited for its parent.
        if (const auto it = idCache_.constFind(path); it != idCache_.constEnd())
            co_return it.value();
        const QString q = QStringLiteral("name=") + quote(name) + QStringLiteral(" and ") + quote(*parentId) +
                          QStringLiteral(" in parents and trashed=false");
        const QString address = url(QStringLiteral("/drive/v3/files"),
                       {{QStringLiteral("q"), q}, {QStringLiteral("fields"), QStringLiteral("files(id,mimeType)")},
                        {QStringLiteral("pageSize"), QStringLiteral("1")}});
        const http::Response r = co_await request(kGet, address,
            {}, {}, what);
        // A 404 on the first attempt means the parent's cached id is stale. The loop forgets it
        // and resolves again, and a second 404 throws through failure.
        if (r.status == 404 && attempt == 0) {
            forget(parent); // the parent's cached id is gone from Drive
            continue;
        }
        if (r.status != 200)
            throw failure(what, r);
        const QJsonArray files = http::jsonObject(r, what).value(QStringLiteral("files")).toArray();
        if (!files.isEmpty()) {
            const QString id = files.first().toObject().value(QStringLiteral("id")).toString();
            if (id.isEmpty())
                throw Error(what + QStringLiteral(": malformed answer (a file without id)"));
            idCache_.insert(path, id);
            co_return id;
        }
        // Without createDirs a missing item is reported as none, not as an error.
        if (!createDirs)
            co_return std::nullopt;
        // The last component is created as a folder too: resolve("a/b", true) makes folder "b"
        // when absent.
        const QString id = co_await createFolder(name, *parentId);
        idCache_.insert(path, id);
        co_return id;
    }
}

// Creates each missing folder along the path: "a/b" creates "a" then "a/b".
QCoro::Task<void> GoogleDriveStorage::ensureDir(QString path)
{
    co_await requireConnection();
    co_await resolve(path, true);
}

// One retry: a stale folder id is forgotten and the path resolved afresh. A second stale answer
// throws.
QCoro::Task<std::vector<RemoteEntry>> GoogleDriveStorage::list(QString pathIn)
{
    co_await requireConnection();
    const QString path = normalised(pathIn);
    bool stale = false;
    std::vector<RemoteEntry> entries = co_await listOnce(path, stale);
    if (stale) {
        forget(path);
        entries = co_await listOnce(path, stale);
        if (stale)
            throw Error(QStringLiteral("Drive list: 404 the folder's id is no longer known to Drive"));
    }
    co_return entries;
}

// A missing folder gives an empty list, not an error. Pages of 200 follow nextPageToken until
// Drive sends none, and every listed item's id is cached under its path so later calls need no
// lookup.
QCoro::Task<std::vector<RemoteEntry>> GoogleDriveStorage::listOnce(QString path, bool &stale)
{
    stale = false;
    std::vector<RemoteEntry> entries;
    const std::optional<QString> folderId = co_await resolve(path);
    if (!folderId)
        co_return entries;
    const QString what = QStringLiteral("Drive list");
    QString pageToken;
    for (;;) {
        QList<QPair<QString, QString>> query{
            {QStringLiteral("q"), quote(*folderId) + QStringLiteral(" in parents and trashed=false")},
            {QStringLiteral("fields"), QStringLiteral("nextPageToken,files(id,name,mimeType,size,modifiedTime)")},
            {QStringLiteral("pageSize"), QStringLiteral("200")}};
        if (!pageToken.isEmpty())
            query.append({QStringLiteral("pageToken"), pageToken});
        const QString address = url(QStringLiteral("/drive/v3/files"), query);
        const http::Response r = co_await request(kGet, address, {}, {}, what);
        // Only a 404 before any item was gathered counts as a stale folder id; a later 404 throws.
        if (r.status == 404 && entries.empty()) {
            stale = true;
            co_return entries;
        }
        if (r.status != 200)
            throw failure(what, r);
        const QJsonObject page = http::jsonObject(r, what);
        const QJsonValue files = page.value(QStringLiteral("files"));
        if (!files.isArray())
            throw Error(what + QStringLiteral(": malformed answer (no files)"));
        for (const QJsonValue &v : files.toArray()) {
            const QJsonObject f = v.toObject();
            const QString name = f.value(QStringLiteral("name")).toString();
            const QString id = f.value(QStringLiteral("id")).toString();
            if (name.isEmpty() || id.isEmpty())
                throw Error(what + QStringLiteral(": malformed answer (a file without name or id)"));
            RemoteEntry e;
            // Items of the root get no leading slash: "x.md", but "a/x.md" under "a".
            e.path = path.isEmpty() ? name : path + QLatin1Char('/') + name;
            e.isDir = f.value(QStringLiteral("mimeType")).toString() == kFolderMimeText;
            e.modifiedMs = http::parseTimestamp(f.value(QStringLiteral("modifiedTime")));
            idCache_.insert(e.path, id);
            entries.push_back(std::move(e));
        }
        pageToken = page.value(QStringLiteral("nextPageToken")).toString();
        if (pageToken.isEmpty())
            break;
    }
    co_return entries;
}

// Downloads the bytes with alt=media. A missing path throws, a first 404 forgets the id and
// retries, and any other non-200 throws an Error that reports only the status.
QCoro::Task<QByteArray> GoogleDriveStorage::readFile(QString pathIn)
{
    co_await requireConnection();
    const QString path = normalised(pathIn);
    for (int attempt = 0;; ++attempt) {
        const std::optional<QString> id = co_await resolve(path);
        if (!id)
            throw Error(QStringLiteral("Drive read: not found ") + path);
        const QString address = url(QStringLiteral("/drive/v3/files/") + *id, {{QStringLiteral("alt"), QStringLiteral("media")}});
        const http::Response r = co_await request(kGet, address, {},
            {}, QStringLiteral("Drive read"));
        if (r.status == 404 && attempt == 0) {
            forget(path);
            continue;
        }
        if (r.status != 200)
            throw Error(QStringLiteral("Drive read: ") + QString::number(r.status));
        co_return r.body;
    }
}

// A write without a time; Drive stamps the upload time and the answer is discarded.
QCoro::Task<void> GoogleDriveStorage::writeFile(QString pathIn, QByteArray bytes)
{
    auto writing = write(std::move(pathIn), std::move(bytes), std::nullopt);
    co_await std::move(writing);
}

QCoro::Task<std::optional<int64_t>> GoogleDriveStorage::writeFileAt(QString pathIn, QByteArray bytes,
                                                                    std::optional<int64_t> modifiedMs)
{
    auto writing = write(std::move(pathIn), std::move(bytes), modifiedMs);
    co_return co_await std::move(writing);
}

// Without a time: a multipart create (metadata, then the bytes) or a media update, Drive
// stamping the upload's time. With one: the same create carrying modifiedTime, or a multipart
// update that sets bytes and time in one request; either answers the time Drive now holds.
QCoro::Task<std::optional<int64_t>> GoogleDriveStorage::write(QString pathIn, QByteArray bytes,
                                                              std::optional<int64_t> modifiedMs)
{
    co_await requireConnection();
    const QString path = normalised(pathIn);
    const QString parent = parentOf(path);
    // The transfer timeout is chosen by http::timeoutForBytes from the byte count and timeout_.
    const auto timeout = http::timeoutForBytes(bytes.size(), timeout_);
    // modifiedTime is asked back only when a time was given, since only then is a time returned.
    const QString fields = modifiedMs ? QStringLiteral("id,modifiedTime") : QStringLiteral("id");
    for (int attempt = 0;; ++attempt) {
        // Missing parent folders are created: writing "a/b/c.md" creates "a" and "a/b" when
        // absent.
        const std::optional<QString> parentId = co_await resolve(parent, true);
        if (!parentId)
            throw Error(QStringLiteral("Drive write: no parent for ") + path);
        // Resolved without creating, so a missing file leads to the create branch below.
        const std::optional<QString> existing = co_await resolve(path);
        if (!existing) {
            const QString what = QStringLiteral("Drive create");
            const QByteArray meta = modifiedMs ? fileMetaAt(nameOf(path), *parentId, *modifiedMs)
                                               : fileMeta(nameOf(path), *parentId);
            const QByteArray body = multipartBody(meta, bytes);
            const QString address = url(QStringLiteral("/upload/drive/v3/files"),
                    {{QStringLiteral("uploadType"), QStringLiteral("multipart")}, {QStringLiteral("fields"), fields}});
            const http::Response r = co_await request(kPost, address, body, kMultipartType, what, timeout);
            // A 404 on create points at a stale parent id, so the parent is forgotten and both
            // resolves run again.
            if (r.status == 404 && attempt == 0) {
                forget(parent); // the parent folder's cached id is gone
                continue;
            }
            if (!r.ok())
                throw failure(what, r);
            const QJsonObject answer = http::jsonObject(r, what);
            const QString id = answer.value(QStringLiteral("id")).toString();
            if (id.isEmpty())
                throw Error(what + QStringLiteral(": malformed answer (no id)"));
            // The new id is cached so the next write of this path updates instead of creating.
            idCache_.insert(path, id);
            if (!modifiedMs)
                co_return std::nullopt;
            co_return http::parseTimestamp(answer.value(QStringLiteral("modifiedTime")));
        }
        const QString what = QStringLiteral("Drive update");
        http::Response r;
        if (!modifiedMs) {
            const QString address = url(QStringLiteral("/upload/drive/v3/files/") + *existing,
                                        {{QStringLiteral("uploadType"), QStringLiteral("media")}});
            r = co_await request(kPatch, address, bytes, kMarkdown, what, timeout);
        } else {
            const QByteArray body = multipartBody(timeMeta(*modifiedMs), bytes);
            const QString address = url(QStringLiteral("/upload/drive/v3/files/") + *existing,
                                        {{QStringLiteral("uploadType"), QStringLiteral("multipart")},
                                         {QStringLiteral("fields"), QStringLiteral("modifiedTime")}});
            r = co_await request(kPatch, address, body, kMultipartType, what, timeout);
        }
        // A stale file id: the path is forgotten, and the next attempt finds it under another id
        // or creates it.
        if (r.status == 404 && attempt == 0) {
            forget(path);
            continue;
        }
        if (!r.ok())
            throw failure(what, r);
        if (!modifiedMs)
            co_return std::nullopt;
        co_return http::parseTimestamp(http::jsonObject(r, what).value(QStringLiteral("modifiedTime")));
    }
}

// A missing path is nothing to delete. A 404 on the second attempt is taken as already gone.
QCoro::Task<void> GoogleDriveStorage::deleteFile(QString pathIn)
{
    co_await requireConnection();
    const QString path = normalised(pathIn);
    for (int attempt = 0;; ++attempt) {
        const std::optional<QString> id = co_await resolve(path);
        if (!id)
            co_return;
        const QString what = QStringLiteral("Drive delete");
        const QString address = url(QStringLiteral("/drive/v3/files/") + *id, {});
        const QByteArray trashed = trashedBody();
        const http::Response r = co_await request(kPatch, address,
                                                  trashed, kJson, what);
        if (r.status == 404 && attempt == 0) {
            // A stale id: the item may live on under another id.
            forget(path);
            continue;
        }
        // Statuses up to 299 pass, and a 404 here, on the retry, is taken as already deleted.
        if (r.status > 299 && r.status != 404)
            throw failure(what, r);
        // Ids below a trashed folder point into the trash: none of them may be reused.
        forget(path);
        co_return;
    }
}

// Every 404 forgets the path. The first retries, and the second answers no time.
QCoro::Task<std::optional<int64_t>> GoogleDriveStorage::lastModified(QString pathIn)
{
    co_await requireConnection();
    const QString path = normalised(pathIn);
    for (int attempt = 0;; ++attempt) {
        const std::optional<QString> id = co_await resolve(path);
        if (!id)
            co_return std::nullopt;
        const QString what = QStringLiteral("Drive modified time");
        const QString address = url(QStringLiteral("/drive/v3/files/") + *id, {{QStringLiteral("fields"), QStringLiteral("modifiedTime")}});
        const http::Response r = co_await request(kGet, address,
            {}, {}, what);
        if (r.status == 404) {
            forget(path);
            if (attempt == 0)
                continue;
            co_return std::nullopt;
        }
        // A failing service is an error, not "no time": a missing time would be stored as a
        // baseline of 0 and make the next pass download the file again.
        if (r.status != 200)
            throw failure(what, r);
        co_return http::parseTimestamp(http::jsonObject(r, what).value(QStringLiteral("modifiedTime")));
    }
}

} // namespace quillon
