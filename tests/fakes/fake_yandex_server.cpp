/*
 * Fakes the Yandex Disk REST API. resources_ maps normalized absolute paths to folders or files;
 * its sorted keys place a folder's descendants right after it. handle first serves the
 * implicit-flow authorize redirect and the token-free transfer addresses. Every other endpoint
 * needs an "OAuth" token from tokens_. Downloads and uploads take two steps: an API call registers
 * an id in downloads_ or uploads_ and returns a transfer href, and the GET or PUT on that href
 * moves the bytes.
 */
#include "fakes/fake_yandex_server.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace quillon::test {

namespace {

QByteArray apiError(const QString &error, const QString &description)
{
    // "message" and "description" carry the same text, so a client reading either one finds it.
    return QJsonDocument(QJsonObject{{"message", description}, {"description", description}, {"error", error}})
        .toJson(QJsonDocument::Compact);
}

// Keeps only the listed fields ("a", "a.b", "_embedded.items.name"), descending through arrays.
QJsonValue filter(const QJsonValue &value, const QList<QStringList> &fields)
{
    // Arrays are filtered element by element, so "_embedded.items.name" applies to every item.
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue &v : value.toArray())
            out.append(filter(v, fields));
        return out;
    }
    if (!value.isObject())
        return value;
    const QJsonObject in = value.toObject();
    QJsonObject out;
    QMap<QString, QList<QStringList>> nested;
    for (const QStringList &f : fields) {
        // Field names absent from the object are skipped silently.
        if (f.isEmpty() || !in.contains(f.front()))
            continue;
        if (f.size() == 1)
            out.insert(f.front(), in.value(f.front()));
        else
            nested[f.front()].append(f.mid(1));
    }
    // A whole field wins over dotted ones: asking for "a" and "a.b" keeps all of "a". For example,
    // "name,_embedded.items.path" yields {name, _embedded: {items: [{path}, ...]}}.
    for (auto it = nested.cbegin(); it != nested.cend(); ++it)
        if (!out.contains(it.key()))
            out.insert(it.key(), filter(in.value(it.key()), it.value()));
    return out;
}

} // namespace

FakeYandexServer::FakeYandexServer(QObject *parent) : FakeHttpServer(parent)
{
    // The root folder exists from the start, so "/" can be listed and used as a parent.
    resources_.insert(QStringLiteral("/"), {true, {}, QDateTime::currentMSecsSinceEpoch()});
    // The token the authorize redirect hands out. It is accepted by the API only when
    // acceptAuthorizeTokens_ puts it into tokens_.
    nextToken_ = QStringLiteral("y0_fakeAuthorizeToken");
}

void FakeYandexServer::exportSettings() const
{
    qputenv("QUILLON_YANDEX_API_URL", baseUrl().toUtf8());
    qputenv("QUILLON_YANDEX_OAUTH_URL", (baseUrl() + QStringLiteral("/authorize")).toUtf8());
    qputenv("QUILLON_YANDEX_CLIENT_ID", kClientId);
    // The redirect address is this fake's own /verification_code page.
    qputenv("QUILLON_YANDEX_REDIRECT_URL", (baseUrl() + QStringLiteral("/verification_code")).toUtf8());
}

QString FakeYandexServer::issueToken()
{
    // The counter is shared with transfer ids, so tokens never repeat within one server. Each
    // token is accepted at once.
    const QString token = QStringLiteral("y0_fake") + QString::number(++counter_);
    tokens_.insert(token);
    return token;
}

QString FakeYandexServer::diskPath(const QString &param)
{
    // "disk:/a/b/" becomes "/a/b", "a" becomes "/a", and both "" and "disk:" become "/".
    QString p = param.startsWith(QLatin1String("disk:")) ? param.mid(5) : param;
    if (!p.startsWith(QLatin1Char('/')))
        p.prepend(QLatin1Char('/'));
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

QString FakeYandexServer::parentOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // "/a/b" gives "/a", "/a" gives "/", and "/" or a path without any slash gives "/".
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QStringList FakeYandexServer::children(const QString &path) const
{
    QStringList out;
    // The trailing slash in the prefix keeps "/ab" out of the children of "/a".
    const QString prefix = path == QLatin1String("/") ? path : path + QLatin1Char('/');
    // lowerBound starts at the first key under the prefix. The check below keeps only direct
    // children, so "/a/b" is listed for "/a" and "/a/b/c" is not. The order is lexical, and paging
    // follows it.
    for (auto it = resources_.lowerBound(prefix); it != resources_.cend() && it.key().startsWith(prefix); ++it)
        if (it.key() != path && !it.key().mid(prefix.size()).contains(QLatin1Char('/')))
            out << it.key();
    return out;
}

void FakeYandexServer::mkdirs(const QString &path)
{
    QString sofar;
    for (const QString &seg : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        sofar += QLatin1Char('/') + seg;
        // Existing entries are left as they are, even a file where a folder would go.
        if (!resources_.contains(sofar))
            resources_.insert(sofar, {true, {}, QDateTime::currentMSecsSinceEpoch()});
    }
}

void FakeYandexServer::put(const QString &path, const QByteArray &content, std::optional<int64_t> modifiedMs)
{
    mkdirs(parentOf(path));
    // Replaces any entry at the path, and without a time it stamps the current time.
    resources_.insert(path, {false, content, modifiedMs.value_or(QDateTime::currentMSecsSinceEpoch())});
}

void FakeYandexServer::remove(const QString &path)
{
    // Removes the path and everything under "path/", so a sibling such as "/ab" survives removing
    // "/a".
    const QString below = path + QLatin1Char('/');
    for (auto it = resources_.begin(); it != resources_.end();) {
        if (it.key() == path || it.key().startsWith(below))
            it = resources_.erase(it);
        else
            ++it;
    }
}

QJsonObject FakeYandexServer::describe(const QString &path) const
{
    const Resource &r = resources_[path];
    // The root is named "disk"; any other name is the last path segment.
    const QString name = path == QLatin1String("/") ? QStringLiteral("disk") : path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    QJsonObject o{{"name", name},
                  {"path", QStringLiteral("disk:") + path},
                  {"type", r.dir ? "dir" : "file"},
                  {"created", QString::fromLatin1(rfc3339(r.modifiedMs, false))},
                  {"modified", QString::fromLatin1(rfc3339(r.modifiedMs, false))}};
    if (!r.dir) {
        o.insert(QStringLiteral("size"), qint64(r.content.size()));
        // Every file reports this mime type, whatever its name.
        o.insert(QStringLiteral("mime_type"), QStringLiteral("text/markdown"));
    }
    return o;
}

FakeResponse FakeYandexServer::handle(const FakeRequest &r)
{
    // The authorize page of the implicit flow: straight back to the redirect address with the
    // token in the fragment, as Yandex does once the user has confirmed.
    if (r.path == QLatin1String("/authorize")) {
        // A wrong client or response type gets a 400 HTML page instead of a redirect.
        if (r.param(QStringLiteral("client_id")) != QLatin1String(kClientId) ||
            r.param(QStringLiteral("response_type")) != QLatin1String("token"))
            return {400, "<html><body>invalid client</body></html>", "text/html; charset=utf-8", {}};
        // When this is off, the redirect below still carries nextToken_ but does not add it here.
        // API calls with that token then get 401 unless it was accepted before.
        if (acceptAuthorizeTokens_)
            tokens_.insert(nextToken_);
        const QByteArray location = (baseUrl() + QStringLiteral("/verification_code#access_token=") + nextToken_ +
                                     QStringLiteral("&token_type=bearer&expires_in=31536000"))
                                        .toUtf8();
        return {302, {}, "text/html; charset=utf-8", {{"Location", location}}};
    }
    // The landing page for the redirect; the token travels only in the fragment, which never
    // reaches the server.
    if (r.path == QLatin1String("/verification_code"))
        return {200, "<html><body><p>Done</p></body></html>", "text/html; charset=utf-8", {}};
    // The pre-signed transfer addresses carry no token.
    if (r.path.startsWith(QLatin1String("/transfer/download/")) && r.method == "GET") {
        // mid(19) strips "/transfer/download/". The id stays registered, so the href can be
        // fetched again. The content is read at fetch time, and the result is 404 if the resource
        // was removed in between.
        const QString path = downloads_.value(r.path.mid(19));
        if (path.isEmpty() || !resources_.contains(path))
            return {404, "Not found", "text/plain", {}};
        return {200, resources_[path].content, "application/octet-stream", {}};
    }
    if (r.path.startsWith(QLatin1String("/transfer/upload/")) && r.method == "PUT") {
        // mid(17) strips "/transfer/upload/", and take makes each upload href usable once: a
        // second PUT gets 404.
        const QString path = uploads_.take(r.path.mid(17));
        if (path.isEmpty())
            return {404, "Not found", "text/plain", {}};
        // The parent must still be a folder when the bytes arrive. The PUT replaces any existing
        // entry, because the overwrite check happened when the href was issued.
        if (!resources_.value(parentOf(path)).dir)
            return {409, "Conflict", "text/plain", {}};
        resources_.insert(path, {false, r.body, QDateTime::currentMSecsSinceEpoch()});
        return {201, "Created", "text/plain", {}};
    }
    const QByteArray auth = r.header("authorization");
    // Only the exact "OAuth " scheme is accepted, so a "Bearer" header gets 401.
    if (!auth.startsWith("OAuth ") || !tokens_.contains(QString::fromUtf8(auth.mid(6))))
        return FakeResponse::json(401, apiError(QStringLiteral("UnauthorizedError"), QStringLiteral("Unauthorized")));
    // The path parameter is normalized once for every endpoint below; without it the path is "/".
    const QString path = diskPath(r.param(QStringLiteral("path")));
    // Any other method on this endpoint falls through to the final 404.
    if (r.path == QLatin1String("/v1/disk/resources")) {
        if (r.method == "GET")
            return getResource(r, path);
        if (r.method == "PUT")
            return makeDir(path);
        if (r.method == "DELETE")
            return deleteResource(path);
    }
    if (r.path == QLatin1String("/v1/disk/resources/download") && r.method == "GET") {
        // Folders cannot be downloaded and answer 404 like missing paths.
        if (!resources_.contains(path) || resources_[path].dir)
            return FakeResponse::json(404, apiError(QStringLiteral("DiskNotFoundError"), QStringLiteral("Resource not found.")));
        const QString id = QString::number(++counter_);
        downloads_.insert(id, path);
        return FakeResponse::json(200, QJsonDocument(QJsonObject{{"href", baseUrl() + QStringLiteral("/transfer/download/") + id},
                                                                 {"method", "GET"}, {"templated", false}})
                                           .toJson(QJsonDocument::Compact));
    }
    if (r.path == QLatin1String("/v1/disk/resources/upload") && r.method == "GET") {
        // The parent must exist and be a folder. Parents are never created here.
        if (!resources_.value(parentOf(path)).dir || !resources_.contains(parentOf(path)))
            return FakeResponse::json(409, apiError(QStringLiteral("DiskPathDoesntExistsError"),
                                                    QStringLiteral("Specified path doesn't exists.")));
        // An existing path needs overwrite=true before an upload href is issued.
        if (resources_.contains(path) && r.param(QStringLiteral("overwrite")) != QLatin1String("true"))
            return FakeResponse::json(409, apiError(QStringLiteral("DiskResourceAlreadyExistsError"),
                                                    QStringLiteral("Resource already exists.")));
        const QString id = QString::number(++counter_);
        uploads_.insert(id, path);
        return FakeResponse::json(200, QJsonDocument(QJsonObject{{"operation_id", id},
                                                                 {"href", baseUrl() + QStringLiteral("/transfer/upload/") + id},
                                                                 {"method", "PUT"}, {"templated", false}})
                                           .toJson(QJsonDocument::Compact));
    }
    // Unknown endpoints and methods answer 404 NotFoundError.
    return FakeResponse::json(404, apiError(QStringLiteral("NotFoundError"), QStringLiteral("Not found.")));
}

FakeResponse FakeYandexServer::getResource(const FakeRequest &r, const QString &path)
{
    if (!resources_.contains(path))
        return FakeResponse::json(404, apiError(QStringLiteral("DiskNotFoundError"), QStringLiteral("Resource not found.")));
    QJsonObject o = describe(path);
    if (resources_[path].dir) {
        const QStringList all = children(path);
        // limit defaults to 20 and offset to 0, since toInt of an absent value is 0. With 45
        // children, offset 40 and limit 20 return items 40 to 44 with total 45.
        const int limit = r.has(QStringLiteral("limit")) ? r.param(QStringLiteral("limit")).toInt() : 20;
        const int offset = r.param(QStringLiteral("offset")).toInt();
        QJsonArray items;
        for (int i = offset; i < all.size() && i < offset + limit; ++i)
            items.append(describe(all[i]));
        o.insert(QStringLiteral("_embedded"), QJsonObject{{"items", items}, {"limit", limit}, {"offset", offset},
                                                          {"total", int(all.size())}, {"path", QStringLiteral("disk:") + path},
                                                          {"sort", ""}});
    }
    // Fields are applied after _embedded is added, so a request can trim the listed items too.
    const QString fields = r.param(QStringLiteral("fields"));
    if (!fields.isEmpty()) {
        QList<QStringList> wanted;
        for (const QString &f : fields.split(QLatin1Char(',')))
            wanted.append(f.trimmed().split(QLatin1Char('.')));
        o = filter(o, wanted).toObject();
    }
    return FakeResponse::json(200, QJsonDocument(o).toJson(QJsonDocument::Compact));
}

FakeResponse FakeYandexServer::makeDir(const QString &path)
{
    // Any existing entry, file or folder, answers 409.
    if (resources_.contains(path))
        return FakeResponse::json(409, apiError(QStringLiteral("DiskPathPointsToExistentDirectoryError"),
                                                QStringLiteral("Specified path points to existent directory.")));
    // Only the last segment is created, so every parent must already be a folder.
    if (!resources_.value(parentOf(path)).dir || !resources_.contains(parentOf(path)))
        return FakeResponse::json(409, apiError(QStringLiteral("DiskPathDoesntExistsError"),
                                                QStringLiteral("Specified path doesn't exists.")));
    resources_.insert(path, {true, {}, QDateTime::currentMSecsSinceEpoch()});
    return FakeResponse::json(201, QJsonDocument(QJsonObject{{"href", baseUrl() + QStringLiteral("/v1/disk/resources?path=disk:") + path},
                                                             {"method", "GET"}, {"templated", false}})
                                       .toJson(QJsonDocument::Compact));
}

FakeResponse FakeYandexServer::deleteResource(const QString &path)
{
    // The root can never be deleted.
    if (!resources_.contains(path) || path == QLatin1String("/"))
        return FakeResponse::json(404, apiError(QStringLiteral("DiskNotFoundError"), QStringLiteral("Resource not found.")));
    const bool nonEmptyDir = resources_[path].dir && !children(path).isEmpty();
    // The path is recorded in trash_, and the subtree is removed from resources_ at once.
    trash_ << path;
    remove(path);
    // A non-empty folder answers 202 with an operation href, although the removal is already
    // complete. Everything else answers 204 with no body.
    if (nonEmptyDir)
        return FakeResponse::json(202, QJsonDocument(QJsonObject{{"href", baseUrl() + QStringLiteral("/v1/disk/operations/1")},
                                                                 {"method", "GET"}, {"templated", false}})
                                           .toJson(QJsonDocument::Compact));
    return {204, {}, "application/json; charset=UTF-8", {}};
}

} // namespace quillon::test
