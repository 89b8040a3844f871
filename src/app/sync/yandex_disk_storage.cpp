/*
 * Implements remote storage over the Yandex.Disk REST API inside one root folder. Every request
 * goes through send, which runs attempts through queue_.synchronized; each attempt waits the
 * pacing delay, and throttling and server errors lead to backoff and retry. Reads and writes take
 * two steps: an API call answers an href, and the bytes then go to that address without the OAuth
 * header. knownDirs_ caches folders seen or created so that ensureDir can skip them, and
 * ensureRootFolder, list, deleteFile and writeFile's 409 retry keep that cache current.
 */
#include "sync/yandex_disk_storage.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkRequest>
#include <QUrl>

#include <QTimer>

#include <QCoro/QCoroTimer>

#include <cstdio>

#include "util/cloud_errors.h"
#include "util/config.h"

namespace quillon {

namespace {

// Verbs and types as values: GCC cannot take a string literal into a coroutine call.
const QByteArray kGet("GET"), kPut("PUT"), kDelete("DELETE");

CloudHttpError failure(const QString &what, const http::Response &r)
{
    // The error carries the service id, the step name with status and body, and the numeric
    // status.
    return CloudHttpError(QString::fromLatin1(YandexDiskStorage::kId), what + QStringLiteral(": ") + r.statusAndBody(),
                          r.status);
}

// One line per finished request of the queue, printed as "[yandex] …".
Q_LOGGING_CATEGORY(yandexLog, "yandex")
void log(const QString &line) { qCInfo(yandexLog, "%s", qUtf8Printable(line)); }

// A wait of at least the given time: a coarse timer (QCoro::sleepFor's) may fire up to 5 %
// early, which would send requests closer together than the pacing allows.
QCoro::Task<void> preciseSleep(std::chrono::milliseconds delay)
{
    // A zero or negative delay returns at once without starting a timer.
    if (delay.count() <= 0)
        co_return;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    timer.start(delay);
    co_await timer;
}

QString parentOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // A path with no slash has no parent and gives an empty string, which writeFile treats as the
    // root.
    return slash < 0 ? QString() : path.left(slash);
}

} // namespace

std::chrono::milliseconds YandexDiskStorage::backoffDelay(int attempt, const Timing &timing)
{
    // The delay doubles with each attempt, the shift is capped at 20, and the result is clamped to
    // [backoffUnit, backoffCap]. Example: unit 500 ms and cap 8 s give 500, 1000, 2000, 4000 and
    // 8000 ms for attempts 0 to 4, and 8000 ms after that.
    const auto delay = timing.backoffUnit * (int64_t(1) << std::min(attempt, 20));
    return std::min(std::max(delay, timing.backoffUnit), timing.backoffCap);
}

YandexDiskStorage::YandexDiskStorage(QString rootName, QString apiUrl, Timing timing)
    : rootName_(std::move(rootName)), apiUrl_(std::move(apiUrl)), timing_(timing), pacing_(timing.pacing)
{
    // Trailing slashes are dropped so that api() can append "/v1/disk" without doubling the slash.
    while (apiUrl_.endsWith(QLatin1Char('/')))
        apiUrl_.chop(1);
}

std::unique_ptr<YandexDiskStorage> YandexDiskStorage::fromConfig()
{
    return std::make_unique<YandexDiskStorage>(
        config::value(QStringLiteral("cloud_root_folder"), QStringLiteral("Quillon")),
        config::value(QStringLiteral("yandex_api_url"), QStringLiteral("https://cloud-api.yandex.net")));
}

void YandexDiskStorage::setTiming(const Timing &timing)
{
    timing_ = timing;
    // Setting the timing also resets pacing_, which drops any slowdown raised earlier by throttled
    // answers.
    pacing_ = timing.pacing;
}

void YandexDiskStorage::requireToken() const
{
    if (token_.isEmpty())
        throw CloudAuthRequired(displayName());
}

QString YandexDiskStorage::abs(const QString &path) const
{
    QString out = QStringLiteral("disk:/") + rootName_;
    // The empty path names the root folder itself, "disk:/" followed by rootName_.
    if (!path.isEmpty())
        out += QLatin1Char('/') + path;
    return out;
}

QString YandexDiskStorage::pathQuery(const QString &path) const
{
    // The whole disk path is percent-encoded here, ":" and "/" included, unlike the query built in
    // ensureRootFolder.
    return QStringLiteral("path=") + QString::fromLatin1(QUrl::toPercentEncoding(abs(path)));
}

QString YandexDiskStorage::api(const QString &path, const QString &query) const
{
    return apiUrl_ + QStringLiteral("/v1/disk") + path + QLatin1Char('?') + query;
}

QString YandexDiskStorage::href(const http::Response &r, const QString &what)
{
    // The href is accepted only as a well-formed http or https URL, because the next request is
    // sent straight to it.
    const QString address = http::jsonObject(r, what).value(QStringLiteral("href")).toString();
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        throw Error(what + QStringLiteral(": malformed answer (no usable href)"));
    return address;
}

QCoro::Task<http::Response> YandexDiskStorage::send(QString label, Request request)
{
    // Named first: GCC 12 destroys a temporary callable inside a co_await operand twice.
    const auto job = [this, label, request] { return attempts(label, request); };
    co_return co_await queue_.synchronized(job);
}

QCoro::Task<http::Response> YandexDiskStorage::attempts(QString label, Request request)
{
    http::Response r;
    for (int attempt = 0;; ++attempt) {
        // pacing_ is read anew on every attempt, so a throttled answer slows the retries that
        // follow as well as later requests.
        const std::chrono::milliseconds pacing = pacing_;
        co_await preciseSleep(pacing);
        QNetworkRequest q{QUrl(request.url, QUrl::StrictMode)};
        if (request.api) {
            // The token is read at send time: a disconnect while queued sends nothing.
            if (token_.isEmpty())
                throw CloudAuthRequired(displayName());
            q.setRawHeader("Authorization", "OAuth " + token_.toUtf8());
            q.setRawHeader("Accept", "application/json");
        }
        // A positive per-request timeout wins; otherwise the storage-wide timeout_ applies.
        q.setTransferTimeout(int((request.timeout.count() > 0 ? request.timeout : timeout_).count()));
        ++requests_;
        try {
            const QString what = QStringLiteral("Yandex.Disk");
            r = co_await http::send(nam_, q, request.verb, request.body, what);
        } catch (const Error &e) {
            // Transport errors are logged and rethrown at once. Only HTTP statuses lead to a
            // retry.
            log(label + QStringLiteral(" -> ") + e.message());
            throw;
        }
        // 403 counts as throttling along with 429. 500 and 503 are retried but do not raise the
        // pacing.
        const bool throttled = r.status == 429 || r.status == 403;
        const bool retryable = throttled || r.status == 500 || r.status == 503;
        // The raise stays in place: pacing_ keeps throttledPacing for every later request until
        // setTiming resets it.
        if (throttled && pacing_ < timing_.throttledPacing)
            pacing_ = timing_.throttledPacing;
        // After kMaxAttempts tries the last response is returned as it is, and the caller judges
        // its status.
        if (!retryable || attempt >= kMaxAttempts - 1)
            break;
        const std::chrono::milliseconds backoff = backoffDelay(attempt, timing_);
        co_await preciseSleep(backoff);
    }
    log(label + QStringLiteral(" -> ") + QString::number(r.status) +
        (r.status >= 300 ? QLatin1Char(' ') + QString::fromUtf8(r.body) : QString()));
    co_return r;
}

QCoro::Task<QString> YandexDiskStorage::ensureRootFolder()
{
    requireToken();
    const QString root = QStringLiteral("disk:/") + rootName_;
    // Here ":" and "/" stay literal, and limit=1 keeps the existence check to a single item.
    const QString query = QStringLiteral("path=") + QString::fromLatin1(QUrl::toPercentEncoding(root, ":/"));
    const Request get{kGet, api(QStringLiteral("/resources"), query + QStringLiteral("&limit=1"))};
    const QString getLabel = QStringLiteral("ensureRootFolder GET ") + root;
    const http::Response r = co_await send(getLabel, get);
    if (r.status == 200)
        co_return QString(rootName_); // a copy: QCoro moves from an lvalue handed to co_return
    // Any status other than 200 or 404, including a throttled answer that outlasted its retries,
    // throws instead of creating the folder.
    if (r.status != 404)
        throw failure(QStringLiteral("Yandex.Disk list"), r);
    knownDirs_.clear(); // a new root holds none of them
    const Request put{kPut, api(QStringLiteral("/resources"), query)};
    const QString putLabel = QStringLiteral("ensureRootFolder PUT ") + root;
    const http::Response c = co_await send(putLabel, put);
    if (!c.ok())
        throw failure(QStringLiteral("Yandex.Disk create folder"), c);
    co_return QString(rootName_); // a copy: QCoro moves from an lvalue handed to co_return
}

QCoro::Task<void> YandexDiskStorage::ensureDir(QString path)
{
    requireToken();
    QString prefix;
    // Folders are made one level at a time, parents first. "a/b" sends a PUT for "a" and then one
    // for "a/b", skipping any level already in knownDirs_.
    for (const QString &segment : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        prefix = prefix.isEmpty() ? segment : prefix + QLatin1Char('/') + segment;
        if (knownDirs_.contains(prefix))
            continue;
        // 409: the folder exists already, which is what we want.
        const Request mkdir{kPut, api(QStringLiteral("/resources"), pathQuery(prefix))};
        const QString label = QStringLiteral("mkdir ") + abs(prefix);
        const http::Response r = co_await send(label, mkdir);
        // Other statuses do not throw here; the prefix just stays out of knownDirs_, so a later
        // call asks again.
        if (r.ok() || r.status == 409)
            knownDirs_.insert(prefix);
    }
}

void YandexDiskStorage::forgetDirs(const QString &path)
{
    const QString below = path + QLatin1Char('/');
    // Drops path itself and every folder below it, but not a sibling that merely shares the name
    // prefix, such as "notes2" for "notes".
    knownDirs_.removeIf([&](const QString &dir) { return dir == path || dir.startsWith(below); });
}

QCoro::Task<std::vector<RemoteEntry>> YandexDiskStorage::list(QString path)
{
    requireToken();
    const QString what = QStringLiteral("Yandex.Disk list");
    const QString prefix = QStringLiteral("disk:/") + rootName_;
    std::vector<RemoteEntry> entries;
    // Pages of up to 200 items are fetched until a page comes back empty or offset reaches the
    // reported total.
    for (qint64 offset = 0;;) {
        const QString query = pathQuery(path) + QStringLiteral("&limit=200&offset=") + QString::number(offset) +
                              QStringLiteral("&fields=_embedded.items.name,_embedded.items.path,_embedded.items.type,"
                                             "_embedded.items.size,_embedded.items.modified,_embedded.total");
        const Request get{kGet, api(QStringLiteral("/resources"), query)};
        const QString label = QStringLiteral("list ") + abs(path) + QStringLiteral(" offset=") + QString::number(offset);
        const http::Response r = co_await send(label, get);
        if (r.status != 200)
            throw failure(what, r);
        const QJsonObject page = http::jsonObject(r, what);
        // An answer without an _embedded object ends the listing with whatever has been gathered
        // so far.
        if (!page.value(QStringLiteral("_embedded")).isObject())
            break;
        const QJsonObject embedded = page.value(QStringLiteral("_embedded")).toObject();
        const QJsonArray items = embedded.value(QStringLiteral("items")).toArray();
        for (const QJsonValue &v : items) {
            const QJsonObject item = v.toObject();
            QString p = item.value(QStringLiteral("path")).toString();
            // The item's path must equal the root or continue with "/" after it, so "disk:/R2/x"
            // does not count as inside root "R".
            const bool inRoot =
                p.startsWith(prefix) && (p.size() == prefix.size() || p.at(prefix.size()) == QLatin1Char('/'));
            if (inRoot) {
                p = p.mid(prefix.size());
                if (p.startsWith(QLatin1Char('/')))
                    p.remove(0, 1);
            } else {
                // An item outside the root keeps only its last path component.
                p = p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
            }
            if (p.isEmpty())
                throw Error(what + QStringLiteral(": malformed answer (an item without path)"));
            const bool isDir = item.value(QStringLiteral("type")).toString() == QLatin1String("dir");
            if (isDir && inRoot)
                knownDirs_.insert(p);
            entries.push_back({p, isDir, http::parseTimestamp(item.value(QStringLiteral("modified")))});
        }
        // total arrives as a JSON number. When it is absent, the page's own size is used, so the
        // loop ends after that page.
        const qint64 total = embedded.value(QStringLiteral("total")).isDouble()
                                 ? qint64(embedded.value(QStringLiteral("total")).toDouble())
                                 : items.size();
        offset += items.size();
        if (items.isEmpty() || offset >= total)
            break;
    }
    co_return entries;
}

QCoro::Task<QByteArray> YandexDiskStorage::readFile(QString path)
{
    requireToken();
    const QString what = QStringLiteral("Yandex.Disk download url");
    const Request ask{kGet, api(QStringLiteral("/resources/download"), pathQuery(path))};
    const QString askLabel = QStringLiteral("downloadHref ") + abs(path);
    const http::Response r = co_await send(askLabel, ask);
    if (r.status != 200)
        throw failure(what, r);
    const QString address = href(r, what);
    // With api set to false, no Authorization or Accept header is sent to the href.
    const Request get{kGet, address, {}, false};
    const QString getLabel = QStringLiteral("read ") + path;
    const http::Response body = co_await send(getLabel, get);
    if (body.status != 200)
        throw Error(QStringLiteral("Yandex.Disk read: ") + QString::number(body.status));
    co_return body.body;
}

QCoro::Task<void> YandexDiskStorage::writeFile(QString path, QByteArray bytes)
{
    requireToken();
    const QString parent = parentOf(path);
    // A path without "/" goes straight to the upload request.
    if (!parent.isEmpty() && parent != QLatin1String("."))
        co_await ensureDir(parent);
    const QString what = QStringLiteral("Yandex.Disk upload url");
    const Request ask{kGet, api(QStringLiteral("/resources/upload"), pathQuery(path) + QStringLiteral("&overwrite=true"))};
    const QString askLabel = QStringLiteral("uploadHref ") + abs(path);
    http::Response r = co_await send(askLabel, ask);
    // The folder was known but is gone (removed elsewhere): made again, then asked once more.
    if (r.status == 409 && !parent.isEmpty() && parent != QLatin1String(".") && knownDirs_.contains(parent)) {
        knownDirs_.clear();
        co_await ensureDir(parent);
        r = co_await send(askLabel, ask);
    }
    if (r.status != 200)
        throw failure(what, r);
    const QString address = href(r, what);
    // The upload timeout comes from http::timeoutForBytes, based on the byte count and timeout_.
    const Request put{kPut, address, bytes, false, http::timeoutForBytes(bytes.size(), timeout_)};
    const QString putLabel =
        QStringLiteral("write ") + path + QStringLiteral(" (") + QString::number(bytes.size()) + QStringLiteral(" b)");
    const http::Response w = co_await send(putLabel, put);
    if (w.status >= 300)
        throw failure(QStringLiteral("Yandex.Disk write"), w);
}

QCoro::Task<void> YandexDiskStorage::deleteFile(QString path)
{
    requireToken();
    // permanently=false asks for a non-permanent delete. A 404 below counts as already gone.
    const Request del{kDelete, api(QStringLiteral("/resources"), pathQuery(path) + QStringLiteral("&permanently=false"))};
    const QString label = QStringLiteral("delete ") + abs(path);
    const http::Response r = co_await send(label, del);
    if (r.status >= 300 && r.status != 404)
        throw failure(QStringLiteral("Yandex.Disk delete"), r);
    // Deleting a folder also drops it and its subfolders from knownDirs_, so a later write creates
    // them again.
    forgetDirs(path);
}

QCoro::Task<std::optional<int64_t>> YandexDiskStorage::lastModified(QString path)
{
    requireToken();
    const QString what = QStringLiteral("Yandex.Disk modified time");
    const Request get{kGet, api(QStringLiteral("/resources"), pathQuery(path) + QStringLiteral("&fields=modified"))};
    const QString label = QStringLiteral("lastModified ") + abs(path);
    const http::Response r = co_await send(label, get);
    // A missing item yields nullopt, which is kept apart from a failing request.
    if (r.status == 404)
        co_return std::nullopt;
    // A failing service is an error, not "no time" (a baseline of 0 would bring the file back
    // down at the next pass).
    if (r.status != 200)
        throw failure(what, r);
    co_return http::parseTimestamp(http::jsonObject(r, what).value(QStringLiteral("modified")));
}

} // namespace quillon
