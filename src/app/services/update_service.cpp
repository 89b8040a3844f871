/*
 * Decides whether the download site offers a newer Linux build. check() fetches the manifest under
 * the shared guards (https, or http to loopback, redirects vetted hop by hop, a limit on the whole
 * request) and turns any network or HTTP failure into the default UpdateInfo. parseManifest then
 * reads platforms.linux and takes the URL, digest and signature from the installer fields when an
 * installer URL is present, otherwise from the plain file fields, so all three come from the same
 * set.
 */
#include "services/update_service.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <QCoro/QCoroNetworkReply>

#include "util/config.h"

namespace quillon {

namespace {

// A member that must be text when present; a value of another type spoils the whole answer.
struct WrongType {};

// Absent and null both read as "", so callers cannot tell them from an empty text; any other
// non-text value throws, and parseManifest turns that into the default answer.
QString textMember(const QJsonObject &o, const char *name)
{
    const QJsonValue v = o.value(QLatin1String(name));
    if (v.isUndefined() || v.isNull())
        return {};
    if (!v.isString())
        throw WrongType{};
    return v.toString();
}

// Release notes: a text is used unchanged; an object gives "ru", else "en"; else "".
QString notesOf(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isObject()) {
        const QJsonObject o = v.toObject();
        // A present "ru" value ends the search even when it is not text: a number such as 2 gives
        // "2" through QVariant, and "en" is never read.
        for (const char *lang : {"ru", "en"}) {
            const QJsonValue t = o.value(QLatin1String(lang));
            if (t.isString())
                return t.toString();
            if (!t.isUndefined() && !t.isNull())
                return t.toVariant().toString();
        }
    }
    return {};
}

} // namespace

bool isAllowedUpdateUrl(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

void guardUpdateRedirects(QNetworkReply *reply)
{
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl &target) {
        const QUrl absolute = reply->url().resolved(target);
        if (isAllowedUpdateUrl(absolute))
            Q_EMIT reply->redirectAllowed();
        else
            reply->abort();
    });
}

void limitUpdateRequest(QNetworkReply *reply, int ms)
{
    QTimer::singleShot(ms, reply, [reply] {
        if (!reply->isFinished())
            reply->abort();
    });
}

UpdateService::UpdateService(int timeoutMs) : client_(new QNetworkAccessManager), timeoutMs_(timeoutMs) {}

UpdateService::~UpdateService() { dispose(); }

void UpdateService::dispose()
{
    delete client_;
    client_ = nullptr;
}

QString UpdateService::siteUrl()
{
    QString url = config::value(QStringLiteral("update_site_url"), QStringLiteral("https://quillon.app"));
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

qint64 UpdateService::currentBuild()
{
    bool ok = false;
    const qint64 build = config::buildNumber().toLongLong(&ok);
    return ok ? build : 0;
}

QCoro::Task<UpdateInfo> UpdateService::check()
{
    if (!client_)
        co_return UpdateInfo{};
    const QUrl url(siteUrl() + QStringLiteral("/downloads/versions.json"));
    if (!isAllowedUpdateUrl(url))
        co_return UpdateInfo{};
    QNetworkRequest request(url);
    // Needed for guardUpdateRedirects, since each redirect then waits for its verdict; the
    // transfer timeout covers silence, limitUpdateRequest the total time.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setTransferTimeout(timeoutMs_);
    QPointer<QNetworkReply> reply = client_->get(request);
    guardUpdateRedirects(reply);
    limitUpdateRequest(reply, timeoutMs_);
    // The QPointer notices a reply destroyed during the wait, as when dispose() deletes the
    // manager that owns it.
    co_await qCoro(reply.data()).waitForFinished();
    if (!reply)
        co_return UpdateInfo{};
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError ||
        reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        co_return UpdateInfo{};
    co_return parseManifest(reply->readAll(), currentBuild());
}

UpdateInfo UpdateService::parseManifest(const QByteArray &text, qint64 currentBuild)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return {};
    const QJsonObject root = doc.object();
    const QJsonValue platforms = root.value(QLatin1String("platforms"));
    if (!platforms.isObject())
        return {};
    const QJsonValue entryValue = platforms.toObject().value(QLatin1String(platformKey));
    if (!entryValue.isObject())
        return {};
    const QJsonObject entry = entryValue.toObject();
    try {
        UpdateInfo info;
        const QJsonValue build = entry.value(QLatin1String("build"));
        qint64 buildNumber = 0;
        // A fractional build is truncated (41.9 gives 41); a build of another type spoils the
        // answer, and a missing one leaves 0.
        if (build.isDouble())
            buildNumber = qint64(build.toDouble());
        else if (!build.isUndefined() && !build.isNull())
            return {};
        info.version = textMember(entry, "version");
        // The first name wins when its text is non-empty; a wrong-typed first member throws before
        // the second is tried.
        const auto pick = [&](const char *first, const char *second) {
            const QString a = textMember(entry, first);
            if (!a.isEmpty())
                return a;
            return textMember(entry, second);
        };
        info.url = pick("installerFileUrl", "installerUrl");
        if (!info.url.isEmpty()) {
            info.sha256 = textMember(entry, "installerSha256");
            info.signature = textMember(entry, "installerSignature");
        } else {
            info.url = pick("fileUrl", "url");
            info.sha256 = textMember(entry, "sha256");
            info.signature = textMember(entry, "signature");
        }
        const QJsonValue entryNotes = entry.value(QLatin1String("releaseNotes"));
        info.notes = notesOf(entryNotes.isUndefined() || entryNotes.isNull()
                                 ? root.value(QLatin1String("release_notes"))
                                 : entryNotes);
        // Strictly greater only: with a running build of 0 or more, a manifest without a build (0)
        // is never newer.
        info.available = currentBuild < buildNumber;
        return info;
    } catch (const WrongType &) {
        return {};
    }
}

} // namespace quillon
