/*
 * Finds the changelog entry for one version and turns it into a WhatsNew, reading the document
 * either from a packaged file or from the download site. Both paths feed the same parser, which
 * answers none for anything it cannot read. shouldShowWhatsNew separately decides whether the
 * dialog is due.
 */
#include "services/whats_new.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <QCoro/QCoroNetworkReply>

#include "services/update_service.h"

namespace quillon {

std::optional<WhatsNew> parseWhatsNew(const QByteArray &text, const QString &version, const QString &language)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonValue versions = doc.object().value(QLatin1String("versions"));
    if (!versions.isArray())
        return std::nullopt;
    // Entries are checked in order up to the match. A malformed entry before it makes the whole
    // document none; entries after it are never looked at.
    for (const QJsonValue &value : versions.toArray()) {
        if (!value.isObject())
            return std::nullopt;
        const QJsonObject entry = value.toObject();
        const QJsonValue v = entry.value(QLatin1String("version"));
        if (!v.isString())
            return std::nullopt;
        if (v.toString() != version)
            continue;
        // Falls back to English: language "de" with no "de" array uses "en", and if neither exists
        // the result is none.
        QJsonValue lines = entry.value(language);
        if (!lines.isArray())
            lines = entry.value(QLatin1String("en"));
        if (!lines.isArray())
            return std::nullopt;
        WhatsNew found;
        found.version = version;
        const QJsonValue date = entry.value(QLatin1String("date"));
        // A date may be absent or null; any other non-string value rejects the entry.
        if (date.isString())
            found.date = date.toString();
        else if (!date.isUndefined() && !date.isNull())
            return std::nullopt;
        // Non-string lines keep their text form, so the number 2 becomes "2".
        for (const QJsonValue &line : lines.toArray())
            found.items << (line.isString() ? line.toString() : line.toVariant().toString());
        if (found.items.isEmpty())
            return std::nullopt;
        return found;
    }
    return std::nullopt;
}

std::optional<WhatsNew> loadWhatsNew(const QString &version, const QString &language, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return parseWhatsNew(file.readAll(), version, language);
}

QCoro::Task<std::optional<WhatsNew>> fetchWhatsNew(QString version, QString language)
{
    const QUrl url(UpdateService::siteUrl() + QStringLiteral("/downloads/changelog.json"));
    // The address must pass isAllowedUpdateUrl before any request is made.
    if (!isAllowedUpdateUrl(url))
        co_return std::nullopt;
    // A client for this one request, closed after it.
    QNetworkAccessManager client;
    QNetworkRequest request(url);
    // With this policy a redirect waits for approval, which is left to guardUpdateRedirects.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setTransferTimeout(15000);
    QNetworkReply *reply = client.get(request);
    guardUpdateRedirects(reply);
    limitUpdateRequest(reply, 15000);
    co_await qCoro(reply).waitForFinished();
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError ||
        reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        co_return std::nullopt;
    co_return parseWhatsNew(reply->readAll(), version, language);
}

bool shouldShowWhatsNew(const QString &current, const QString &lastSeen)
{
    // Only true after an update. An empty lastSeen (nothing recorded yet) or an unchanged version
    // gives false; current "1.3" with lastSeen "1.2" gives true.
    return !lastSeen.isEmpty() && lastSeen != current;
}

} // namespace quillon
