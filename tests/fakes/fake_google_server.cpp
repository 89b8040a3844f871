/*
 * Imitates, over HTTP, an OAuth 2.0 authorization server with PKCE and part of the Drive v3 files
 * API, keeping every file in memory in files_ keyed by id. handle routes each request by path and
 * method: the authorize and token endpoints need no token, and every other route needs an
 * unexpired bearer token from token or issueTokens. Files form a tree through parent ids under the
 * root folder; live, idAt, mkdirs and put let tests seed and inspect that tree by slash path,
 * while the list, create, upload and patch handlers change it as the client would. One counter_
 * feeds ids, codes and tokens and gives each file its order, so listings and duplicate-name
 * lookups follow creation order.
 */
#include "fakes/fake_google_server.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QUrlQuery>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>

namespace quillon::test {

namespace {

// Id of the root folder that the constructor seeds; listFiles and createMeta map the word "root"
// to it.
constexpr const char *kRoot = "0AMyDriveRoot";

// Drive-style error body: the code and message at the top level, with the message repeated inside
// an errors array.
QByteArray driveError(int code, const QString &message)
{
    return QJsonDocument(QJsonObject{{"error", QJsonObject{{"code", code}, {"message", message},
                                                           {"errors", QJsonArray{QJsonObject{{"message", message}}}}}}})
        .toJson(QJsonDocument::Compact);
}

// Token-endpoint error body, as a flat object with error and error_description.
QByteArray oauthError(const QString &error, const QString &description)
{
    return QJsonDocument(QJsonObject{{"error", error}, {"error_description", description}}).toJson(QJsonDocument::Compact);
}

// One clause of a Drive query, as the storage writes them.
struct Clause {
    // Trashed clauses only ever carry "false", because parseQuery accepts no other form.
    enum Kind { Name, InParents, Mime, Trashed } kind;
    QString value;
};

// Reads a quoted string at s[i] ('…' with \' and \\ escapes); advances i past it.
std::optional<QString> quoted(const QString &s, qsizetype &i)
{
    if (i >= s.size() || s[i] != QLatin1Char('\''))
        return std::nullopt;
    QString out;
    for (++i; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('\\') && i + 1 < s.size()) {
            out += s[++i];
        } else if (s[i] == QLatin1Char('\'')) {
            ++i;
            return out;
        } else {
            out += s[i];
        }
    }
    // Reached when the closing quote is missing, with i at s.size(); listFiles then answers 400.
    return std::nullopt;
}

// Accepts only clauses of the four forms joined by "and", e.g. "name='a' and 'X' in parents and
// trashed=false" gives Name a, InParents X and Trashed. Any other token, such as "or" or "!=", and
// also an empty query, makes the whole result nullopt.
std::optional<QList<Clause>> parseQuery(const QString &q)
{
    QList<Clause> clauses;
    qsizetype i = 0;
    auto skipSpaces = [&] {
        while (i < q.size() && q[i] == QLatin1Char(' '))
            ++i;
    };
    // Compares literally at i and advances only on a match, so a failed try leaves i for the next
    // alternative.
    auto take = [&](const QString &word) {
        if (q.mid(i, word.size()) != word)
            return false;
        i += word.size();
        return true;
    };
    for (;;) {
        skipSpaces();
        if (take(QStringLiteral("name="))) {
            const auto v = quoted(q, i);
            if (!v)
                return std::nullopt;
            clauses.append({Clause::Name, *v});
        } else if (take(QStringLiteral("mimeType="))) {
            const auto v = quoted(q, i);
            if (!v)
                return std::nullopt;
            clauses.append({Clause::Mime, *v});
        } else if (take(QStringLiteral("trashed=false"))) {
            clauses.append({Clause::Trashed, QStringLiteral("false")});
        } else if (q.mid(i, 1) == QLatin1String("'")) {
            const auto v = quoted(q, i);
            skipSpaces();
            if (!v || !take(QStringLiteral("in parents")))
                return std::nullopt;
            clauses.append({Clause::InParents, *v});
        } else {
            return std::nullopt;
        }
        skipSpaces();
        // The end is only accepted right after a clause, so a trailing "and" with nothing after it
        // fails on the next pass.
        if (i >= q.size())
            return clauses;
        if (!take(QStringLiteral("and")))
            return std::nullopt;
    }
}

// PKCE S256: the unpadded base64url form of SHA-256 over the verifier's Latin-1 bytes. token
// compares it with the challenge that authorize stored.
QString challengeOf(const QString &verifier)
{
    return QString::fromLatin1(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace

// The root has an empty parent, and that empty parent is where live stops walking up.
FakeGoogleServer::FakeGoogleServer(QObject *parent) : FakeHttpServer(parent)
{
    File root;
    root.id = QString::fromLatin1(kRoot);
    root.name = QStringLiteral("My Drive");
    root.mimeType = QString::fromLatin1(kFolderMime);
    files_.insert(root.id, root);
}

// Sets process environment variables so that code which reads them targets this server's endpoints
// and sends the same client id and secret that authorize and token check.
void FakeGoogleServer::exportSettings() const
{
    qputenv("QUILLON_GOOGLE_AUTH_URL", (baseUrl() + QStringLiteral("/o/oauth2/v2/auth")).toUtf8());
    qputenv("QUILLON_GOOGLE_TOKEN_URL", (baseUrl() + QStringLiteral("/token")).toUtf8());
    qputenv("QUILLON_GOOGLE_API_URL", baseUrl().toUtf8());
    qputenv("QUILLON_GOOGLE_CLIENT_ID", kClientId);
    qputenv("QUILLON_GOOGLE_CLIENT_SECRET", kClientSecret);
}

// Uses two counter values, so the two tokens never share a number. The access token expires
// lifetimeSeconds from now, in milliseconds; the refresh token is only added to a set and has no
// expiry recorded.
QPair<QString, QString> FakeGoogleServer::issueTokens(int lifetimeSeconds)
{
    const QString access = QStringLiteral("ya29.fake-") + QString::number(++counter_);
    const QString refresh = QStringLiteral("1//fake-refresh-") + QString::number(++counter_);
    access_.insert(access, QDateTime::currentMSecsSinceEpoch() + lifetimeSeconds * 1000LL);
    refresh_.insert(refresh);
    return {access, refresh};
}

QString FakeGoogleServer::newId() { return QStringLiteral("1fakeId") + QString::number(++counter_); }

// Neither the parent nor the name is checked, so duplicate names under one folder are allowed.
// order is the counter value right after newId, so it grows with every creation, though not by
// steps of one.
QString FakeGoogleServer::add(const QString &name, const QString &mime, const QString &parent, const QByteArray &content)
{
    File f;
    f.id = newId();
    f.name = name;
    f.mimeType = mime;
    f.parent = parent;
    f.content = content;
    f.modifiedMs = QDateTime::currentMSecsSinceEpoch();
    f.order = counter_;
    files_.insert(f.id, f);
    return f.id;
}

bool FakeGoogleServer::live(const File &f) const
{
    // Walks parent links upward. The file is live only if neither it nor any ancestor is trashed
    // and the chain reaches an entry with an empty parent. A parent id that is no longer in
    // files_, for example after purge, makes the whole subtree not live.
    for (const File *p = &f;;) {
        if (p->trashed)
            return false;
        if (p->parent.isEmpty())
            return true;
        const auto it = files_.constFind(p->parent);
        if (it == files_.constEnd())
            return false;
        p = &it.value();
    }
}

// Resolves one component at a time from the root, using only live children. Among several with the
// same name it picks the lowest order, i.e. the first created. An empty path returns the root id;
// a missing component returns an empty string.
QString FakeGoogleServer::idAt(const QString &path) const
{
    QString current = QString::fromLatin1(kRoot);
    for (const QString &name : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        QString found;
        qint64 best = -1;
        for (const File &f : files_)
            if (f.parent == current && f.name == name && live(f) && (best < 0 || f.order < best)) {
                found = f.id;
                best = f.order;
            }
        if (found.isEmpty())
            return {};
        current = found;
    }
    return current;
}

// Creates only the folders that are missing. For "a/b" with "a" already present, it finds "a",
// then looks up "a/b" and adds b under a's id. Each prefix is resolved again from the root through
// idAt.
QString FakeGoogleServer::mkdirs(const QString &path)
{
    QString current = QString::fromLatin1(kRoot);
    QString sofar;
    for (const QString &name : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        sofar = sofar.isEmpty() ? name : sofar + QLatin1Char('/') + name;
        QString id = idAt(sofar);
        if (id.isEmpty())
            id = add(name, QString::fromLatin1(kFolderMime), current, {});
        current = id;
    }
    return current;
}

// An existing live path keeps its id and mime type. A new one gets text/markdown, with its folders
// made first: "notes/a.md" gives slash 5, parent mkdirs("notes") and name "a.md". Without a slash,
// mkdirs("") returns the root and mid(0) is the whole path. Either way, content and time are then
// set, and the time defaults to now.
QString FakeGoogleServer::put(const QString &path, const QByteArray &content, std::optional<int64_t> modifiedMs)
{
    QString id = idAt(path);
    if (id.isEmpty()) {
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        const QString parent = mkdirs(slash < 0 ? QString() : path.left(slash));
        id = add(path.mid(slash + 1), QStringLiteral("text/markdown"), parent, content);
    }
    files_[id].content = content;
    files_[id].modifiedMs = modifiedMs.value_or(QDateTime::currentMSecsSinceEpoch());
    return id;
}

// Removes only this entry. Its children stay in files_, but their parent lookup now fails, so live
// reports them as not live.
void FakeGoogleServer::purge(const QString &id) { files_.remove(id); }

// Trashing a folder also hides everything below it from live, idAt and the trashed=false listings.
void FakeGoogleServer::setTrashed(const QString &id, bool trashed) { files_[id].trashed = trashed; }

// Counts live files of that name anywhere in the tree, not only under one folder.
int FakeGoogleServer::countNamed(const QString &name) const
{
    int n = 0;
    for (const File &f : files_)
        if (f.name == name && live(f))
            ++n;
    return n;
}

// size is the byte count written as a string and is left out for folders; modifiedTime comes from
// modifiedMs through rfc3339.
QByteArray FakeGoogleServer::fileJson(const File &f) const
{
    QJsonObject o{{"kind", "drive#file"}, {"id", f.id}, {"name", f.name}, {"mimeType", f.mimeType},
                  {"modifiedTime", QString::fromLatin1(rfc3339(f.modifiedMs))}, {"trashed", f.trashed}};
    if (f.mimeType != QLatin1String(kFolderMime))
        o.insert(QStringLiteral("size"), QString::number(f.content.size()));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

FakeResponse FakeGoogleServer::handle(const FakeRequest &r)
{
    // The OAuth routes are matched before the bearer check, so they work without a token.
    if (r.path == QLatin1String("/o/oauth2/v2/auth") && r.method == "GET")
        return authorize(r);
    if (r.path == QLatin1String("/token") && r.method == "POST")
        return token(r);
    // Everything else is the Drive API and needs a valid bearer token.
    const QByteArray auth = r.header("authorization");
    // "Bearer " is seven bytes. A missing or other scheme gives an empty bearer, which fails the
    // lookup below.
    const QString bearer = auth.startsWith("Bearer ") ? QString::fromUtf8(auth.mid(7)) : QString();
    // A token fails if it was never issued or if its expiry in milliseconds is already past.
    if (!access_.contains(bearer) || access_.value(bearer) < QDateTime::currentMSecsSinceEpoch())
        return FakeResponse::json(401, driveError(401, QStringLiteral("Request had invalid authentication credentials.")));

    static const QString files = QStringLiteral("/drive/v3/files");
    static const QString uploads = QStringLiteral("/upload/drive/v3/files");
    if (r.path == files && r.method == "GET")
        return listFiles(r);
    if (r.path == files && r.method == "POST")
        return createMeta(r);
    // Uploads are told apart by uploadType; any other value falls through to the 404 at the end.
    if (r.path == uploads && r.method == "POST" && r.param(QStringLiteral("uploadType")) == QLatin1String("multipart"))
        return uploadMultipart(r);
    if (r.path.startsWith(uploads + QLatin1Char('/')) && r.method == "PATCH" &&
        r.param(QStringLiteral("uploadType")) == QLatin1String("media"))
        return mediaUpdate(r, r.path.mid(uploads.size() + 1));
    if (r.path.startsWith(uploads + QLatin1Char('/')) && r.method == "PATCH" &&
        r.param(QStringLiteral("uploadType")) == QLatin1String("multipart"))
        return multipartUpdate(r, r.path.mid(uploads.size() + 1));
    // Everything after "/drive/v3/files/" is taken as the id, slashes included.
    if (r.path.startsWith(files + QLatin1Char('/'))) {
        const QString id = r.path.mid(files.size() + 1);
        if (r.method == "PATCH")
            return patchMeta(r, id);
        if (r.method == "GET")
            return getFile(r, id);
    }
    return FakeResponse::json(404, driveError(404, QStringLiteral("Not Found")));
}

FakeResponse FakeGoogleServer::authorize(const FakeRequest &r)
{
    const QUrl redirect(r.param(QStringLiteral("redirect_uri")));
    // A failed check answers with an HTML 400 and does not redirect, because the redirect target
    // itself cannot be relied on.
    if (r.param(QStringLiteral("client_id")) != QLatin1String(kClientId) ||
        redirect.host() != QLatin1String("127.0.0.1") || r.param(QStringLiteral("response_type")) != QLatin1String("code") ||
        r.param(QStringLiteral("code_challenge_method")) != QLatin1String("S256") ||
        r.param(QStringLiteral("code_challenge")).isEmpty())
        return {400, "Error 400: invalid_request", "text/html; charset=utf-8", {}};
    QUrlQuery back;
    // With refuseConsent_ set, the redirect carries error=access_denied and no code is stored.
    if (refuseConsent_) {
        back.addQueryItem(QStringLiteral("error"), QStringLiteral("access_denied"));
    } else {
        const QString code = QStringLiteral("4/fake-code-") + QString::number(++counter_);
        // The code keeps the challenge and the exact redirect string, which token later requires
        // to match.
        codes_.insert(code, {r.param(QStringLiteral("code_challenge")), redirect.toString()});
        back.addQueryItem(QStringLiteral("code"), code);
        back.addQueryItem(QStringLiteral("scope"), r.param(QStringLiteral("scope")));
    }
    // state is echoed on both the success and the refusal redirect.
    if (r.has(QStringLiteral("state")))
        back.addQueryItem(QStringLiteral("state"), r.param(QStringLiteral("state")));
    QUrl target = redirect;
    target.setQuery(back);
    return {302, {}, "text/html; charset=utf-8", {{"Location", target.toEncoded()}}};
}

FakeResponse FakeGoogleServer::token(const FakeRequest &r)
{
    const QUrlQuery form(QString::fromUtf8(r.body));
    auto field = [&](const char *key) { return form.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded); };
    // Client credentials are read from the form body, not from a Basic header.
    if (field("client_id") != QLatin1String(kClientId) || field("client_secret") != QLatin1String(kClientSecret))
        return FakeResponse::json(401, oauthError(QStringLiteral("invalid_client"), QStringLiteral("Unauthorized")));
    QJsonObject answer{{"token_type", "Bearer"}, {"scope", "https://www.googleapis.com/auth/drive.file"}};
    const QString grant = field("grant_type");
    if (grant == QLatin1String("authorization_code")) {
        const QString code = field("code");
        const auto it = codes_.constFind(code);
        // An unknown code, an already used code or a different redirect_uri all give
        // invalid_grant.
        if (it == codes_.constEnd() || it->redirectUri != field("redirect_uri"))
            return FakeResponse::json(400, oauthError(QStringLiteral("invalid_grant"), QStringLiteral("Bad Request")));
        // A wrong verifier is refused before the code is removed, so the same code can still be
        // redeemed with the right verifier.
        if (challengeOf(field("code_verifier")) != it->challenge)
            return FakeResponse::json(400, oauthError(QStringLiteral("invalid_grant"), QStringLiteral("Invalid code verifier.")));
        lastVerifier_ = field("code_verifier");
        // Removing the code makes it single-use; codeGrants_ counts only successful exchanges.
        codes_.remove(code);
        ++codeGrants_;
        const auto [access, refresh] = issueTokens(lifetime_);
        answer.insert(QStringLiteral("access_token"), access);
        answer.insert(QStringLiteral("refresh_token"), refresh);
    } else if (grant == QLatin1String("refresh_token")) {
        if (!refresh_.contains(field("refresh_token")))
            return FakeResponse::json(400, oauthError(QStringLiteral("invalid_grant"), QStringLiteral("Token has been expired or revoked.")));
        ++refreshGrants_;
        const QString access = QStringLiteral("ya29.fake-") + QString::number(++counter_);
        access_.insert(access, QDateTime::currentMSecsSinceEpoch() + lifetime_ * 1000LL);
        answer.insert(QStringLiteral("access_token"), access);
    } else {
        return FakeResponse::json(400, oauthError(QStringLiteral("unsupported_grant_type"), QStringLiteral("Invalid grant_type")));
    }
    // omitExpiresIn_ lets tests check how the client behaves when expires_in is missing.
    if (!omitExpiresIn_)
        answer.insert(QStringLiteral("expires_in"), lifetime_);
    return FakeResponse::json(200, QJsonDocument(answer).toJson(QJsonDocument::Compact));
}

// Example: five matches, pageSize=2 and pageToken=p2 return matches 2 and 3 with nextPageToken p4;
// then p4 returns the last match and no token.
FakeResponse FakeGoogleServer::listFiles(const FakeRequest &r)
{
    const auto clauses = parseQuery(r.param(QStringLiteral("q")));
    if (!clauses)
        return FakeResponse::json(400, driveError(400, QStringLiteral("Invalid Value")));
    QList<const File *> matches;
    // An unknown parent id answers 404 before any matching, as Drive does, rather than an empty
    // list.
    for (const Clause &c : *clauses)
        if (c.kind == Clause::InParents && c.value != QLatin1String("root") && !files_.contains(c.value))
            return FakeResponse::json(404, driveError(404, QStringLiteral("File not found: ") + c.value + QLatin1Char('.')));
    for (const File &f : files_) {
        // The root folder itself is never listed.
        if (f.id == QLatin1String(kRoot))
            continue;
        bool ok = true;
        for (const Clause &c : *clauses) {
            switch (c.kind) {
            case Clause::Name: ok = ok && f.name == c.value; break;
            case Clause::Mime: ok = ok && f.mimeType == c.value; break;
            // Uses live rather than the trashed flag, so files inside a trashed folder are also
            // left out. Without this clause, trashed files are listed.
            case Clause::Trashed: ok = ok && live(f); break;
            case Clause::InParents:
                ok = ok && f.parent == (c.value == QLatin1String("root") ? QString::fromLatin1(kRoot) : c.value);
                break;
            }
        }
        if (ok)
            matches.append(&f);
    }
    std::sort(matches.begin(), matches.end(), [](const File *a, const File *b) { return a->order < b->order; });
    // A missing or non-numeric pageSize reads as 0 and is clamped to 1, so only one file comes
    // back per page.
    const int pageSize = std::clamp(r.param(QStringLiteral("pageSize")).toInt(), 1, pageSizeCap_);
    // The token is "p" followed by the offset; mid(1) drops the "p", and a missing token gives
    // offset 0.
    const int offset = r.param(QStringLiteral("pageToken")).mid(1).toInt();
    QJsonArray page;
    for (int i = offset; i < matches.size() && i < offset + pageSize; ++i)
        page.append(QJsonDocument::fromJson(fileJson(*matches[i])).object());
    QJsonObject answer{{"kind", "drive#fileList"}, {"incompleteSearch", false}, {"files", page}};
    if (offset + pageSize < matches.size())
        answer.insert(QStringLiteral("nextPageToken"), QStringLiteral("p") + QString::number(offset + pageSize));
    return FakeResponse::json(200, QJsonDocument(answer).toJson(QJsonDocument::Compact));
}

FakeResponse FakeGoogleServer::createMeta(const FakeRequest &r)
{
    const QJsonObject meta = QJsonDocument::fromJson(r.body).object();
    // Only the first parent counts. With no parents array, the value is an empty string, which is
    // not a file id, so the answer is 404.
    const QString parentIn = meta.value(QStringLiteral("parents")).toArray().at(0).toString();
    const QString parent = parentIn == QLatin1String("root") ? QString::fromLatin1(kRoot) : parentIn;
    if (!files_.contains(parent))
        return FakeResponse::json(404, driveError(404, QStringLiteral("File not found: ") + parentIn + QLatin1Char('.')));
    const QString id = add(meta.value(QStringLiteral("name")).toString(), meta.value(QStringLiteral("mimeType")).toString(),
                           parent, {});
    return FakeResponse::json(200, QJsonDocument(QJsonObject{{"id", id}}).toJson(QJsonDocument::Compact));
}

namespace {
// The two parts of a multipart/related upload: the metadata and the media with its type.
struct Multipart {
    QJsonObject meta;
    QString mime;
    QByteArray content;
};
// Splits the body on the boundary taken from the Content-Type. Each part starts after the
// delimiter and its CRLF, ends before the next CRLF and delimiter, and the loop stops at the
// delimiter followed by "--". The body must hold exactly two parts and end with that closing
// delimiter.
std::optional<Multipart> parseMultipart(const FakeRequest &r, QString &error)
{
    const QByteArray type = r.header("content-type");
    const qsizetype b = type.indexOf("boundary=");
    if (!type.startsWith("multipart/related") || b < 0) {
        error = QStringLiteral("Bad multipart request");
        return std::nullopt;
    }
    const QByteArray delimiter = "--" + type.mid(b + 9);
    // Parts: between "--boundary\r\n" and "\r\n--boundary", each with its own headers.
    QList<QByteArray> parts;
    qsizetype pos = r.body.indexOf(delimiter);
    while (pos >= 0) {
        const qsizetype start = pos + delimiter.size();
        if (r.body.mid(start, 2) == "--")
            break;
        const qsizetype next = r.body.indexOf("\r\n" + delimiter, start);
        if (next < 0) {
            error = QStringLiteral("Unterminated multipart body");
            return std::nullopt;
        }
        parts.append(r.body.mid(start + 2, next - start - 2));
        // pos lands on the next delimiter, just past the CRLF that came before it.
        pos = next + 2;
    }
    if (parts.size() != 2 || !r.body.endsWith(delimiter + "--")) {
        error = QStringLiteral("Expected two parts");
        return std::nullopt;
    }
    // A part's content is everything after its first blank line, so each part's headers are
    // dropped.
    auto content = [](const QByteArray &part) { return part.mid(part.indexOf("\r\n\r\n") + 4); };
    // The media type is taken from the second part's header block, and only when that block begins
    // with Content-Type.
    const QByteArray partType = parts[1].left(parts[1].indexOf("\r\n\r\n"));
    return Multipart{QJsonDocument::fromJson(content(parts[0])).object(),
                     partType.startsWith("Content-Type: ") ? QString::fromLatin1(partType.mid(14)) : QString(),
                     content(parts[1])};
}
// A writable modifiedTime of request metadata: none when absent; an error answer when it is
// there but not an RFC 3339 time.
std::optional<int64_t> requestedTime(const QJsonObject &meta, bool &bad)
{
    // bad is cleared first, so callers can test it after any return.
    bad = false;
    if (!meta.contains(QStringLiteral("modifiedTime")))
        return std::nullopt;
    const QDateTime t = QDateTime::fromString(meta.value(QStringLiteral("modifiedTime")).toString(), Qt::ISODateWithMs);
    if (!t.isValid()) {
        bad = true;
        return std::nullopt;
    }
    return t.toMSecsSinceEpoch();
}
} // namespace

FakeResponse FakeGoogleServer::uploadMultipart(const FakeRequest &r)
{
    QString error;
    const std::optional<Multipart> m = parseMultipart(r, error);
    if (!m)
        return FakeResponse::json(400, driveError(400, error));
    // The parent is looked up as given; unlike createMeta, "root" is not mapped to the root folder
    // id here.
    const QString parent = m->meta.value(QStringLiteral("parents")).toArray().at(0).toString();
    if (!files_.contains(parent))
        return FakeResponse::json(404, driveError(404, QStringLiteral("File not found: ") + parent + QLatin1Char('.')));
    bool bad = false;
    const std::optional<int64_t> time = requestedTime(m->meta, bad);
    if (bad)
        return FakeResponse::json(400, driveError(400, QStringLiteral("Invalid value for modifiedTime")));
    const QString id = add(m->meta.value(QStringLiteral("name")).toString(), m->mime, parent, m->content);
    // A valid modifiedTime in the metadata replaces the creation time that add recorded.
    if (time)
        files_[id].modifiedMs = *time;
    // Without a fields parameter the answer holds only the id, as in createMeta.
    if (!r.has(QStringLiteral("fields")))
        return FakeResponse::json(200, QJsonDocument(QJsonObject{{"id", id}}).toJson(QJsonDocument::Compact));
    return fileAnswer(r, files_[id]);
}

FakeResponse FakeGoogleServer::multipartUpdate(const FakeRequest &r, const QString &id)
{
    // The id is checked before the body is parsed, so an unknown id gives 404 even when the body
    // is malformed.
    if (!files_.contains(id))
        return FakeResponse::json(404, driveError(404, QStringLiteral("File not found: ") + id + QLatin1Char('.')));
    QString error;
    const std::optional<Multipart> m = parseMultipart(r, error);
    if (!m)
        return FakeResponse::json(400, driveError(400, error));
    bool bad = false;
    const std::optional<int64_t> time = requestedTime(m->meta, bad);
    if (bad)
        return FakeResponse::json(400, driveError(400, QStringLiteral("Invalid value for modifiedTime")));
    // Only the content and the time change; the name and media type sent in the upload are
    // ignored, and a missing modifiedTime means now.
    File &f = files_[id];
    f.content = m->content;
    f.modifiedMs = time.value_or(QDateTime::currentMSecsSinceEpoch());
    return fileAnswer(r, f);
}

FakeResponse FakeGoogleServer::mediaUpdate(const FakeRequest &r, const QString &id)
{
    if (!files_.contains(id))
        return FakeResponse::json(404, driveError(404, QStringLiteral("File not found: ") + id + QLatin1Char('.')));
    File &f = files_[id];
    // The raw body becomes the content, the time is always now, and the full metadata is returned
    // whatever fields asks for.
    f.content = r.body;
    f.modifiedMs = QDateTime::currentMSecsSinceEpoch();
    return FakeResponse::json(200, fileJson(f));
}

FakeResponse FakeGoogleServer::patchMeta(const FakeRequest &r, const QString &id)
{
    if (!files_.contains(id))
        return FakeResponse::json(404, driveError(404, QStringLiteral("File not found: ") + id + QLatin1Char('.')));
    // Only trashed and name are applied. A body that is not a JSON object changes nothing and
    // still returns 200.
    const QJsonObject meta = QJsonDocument::fromJson(r.body).object();
    File &f = files_[id];
    if (meta.contains(QStringLiteral("trashed")))
        f.trashed = meta.value(QStringLiteral("trashed")).toBool();
    if (meta.contains(QStringLiteral("name")))
        f.name = meta.value(QStringLiteral("name")).toString();
    return FakeResponse::json(200, fileJson(f));
}

FakeResponse FakeGoogleServer::getFile(const FakeRequest &r, const QString &id)
{
    if (!files_.contains(id))
        return FakeResponse::json(404, driveError(404, QStringLiteral("File not found: ") + id + QLatin1Char('.')));
    const File &f = files_[id];
    // The trashed state is not checked here, so a trashed file's bytes and metadata can still be
    // fetched.
    if (r.param(QStringLiteral("alt")) == QLatin1String("media"))
        return {200, f.content, "application/octet-stream", {}};
    return fileAnswer(r, f);
}

// fields is read as a comma-separated list of top-level keys with spaces trimmed; keys that are
// not in the file JSON are left out. An empty or missing fields returns the full object.
FakeResponse FakeGoogleServer::fileAnswer(const FakeRequest &r, const File &f) const
{
    const QJsonObject full = QJsonDocument::fromJson(fileJson(f)).object();
    const QString fields = r.param(QStringLiteral("fields"));
    if (fields.isEmpty())
        return FakeResponse::json(200, fileJson(f));
    QJsonObject partial;
    for (const QString &key : fields.split(QLatin1Char(',')))
        if (full.contains(key.trimmed()))
            partial.insert(key.trimmed(), full.value(key.trimmed()));
    return FakeResponse::json(200, QJsonDocument(partial).toJson(QJsonDocument::Compact));
}

} // namespace quillon::test
