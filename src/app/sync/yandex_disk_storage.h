#pragma once
// CloudStorage over the Yandex Disk REST API, which addresses items by path
// ("disk:/<root folder>/<library-relative path>").
//
// Yandex throttles clients that send quickly, so every request of a storage goes through one
// queue, one at a time: a pause before each attempt (450 ms, raised for good to 1200 ms at the
// first throttling answer), and on 429/403/500/503 a back-off of 1, 2, 4, 8, 16, 20 s between at
// most seven attempts. Each finished request prints "[yandex] <label> -> <status>".
#include <QNetworkAccessManager>
#include <QSet>
#include <QString>

#include <chrono>
#include <memory>

#include "sync/cloud_http.h"
#include "sync/cloud_storage.h"
#include "util/async_lock.h"

namespace quillon {

// The waits of the request queue.
struct YandexTiming {
    std::chrono::milliseconds pacing{450};
    std::chrono::milliseconds throttledPacing{1200};
    std::chrono::milliseconds backoffUnit{1000};
    std::chrono::milliseconds backoffCap{20000};
};

class YandexDiskStorage : public CloudStorage {
public:
    static constexpr const char *kId = "yandex-disk";
    static QString displayName() { return QStringLiteral("Яндекс.Диск"); }

    using Timing = YandexTiming;
    static constexpr int kMaxAttempts = 7;
    // The wait after failed attempt i (0-based): unit × 2^i, at most the cap.
    static std::chrono::milliseconds backoffDelay(int attempt, const Timing &timing = {});

    // apiUrl: the base under which /v1/disk lies (setting yandex_api_url).
    YandexDiskStorage(QString rootName, QString apiUrl, Timing timing = {});
    // From the settings cloud_root_folder and yandex_api_url.
    static std::unique_ptr<YandexDiskStorage> fromConfig();

    void setToken(QString token)
    {
        token_ = std::move(token);
        knownDirs_.clear();
    }
    const QString &rootName() const { return rootName_; }
    // The current pause before each attempt.
    std::chrono::milliseconds pacing() const { return pacing_; }
    // Tests and benchmarks shorten the waits; the pacing starts again from timing.pacing.
    void setTiming(const Timing &timing);
    void setRequestTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }
    // Attempts sent so far (benchmarks and tests).
    int requestCount() const { return requests_; }

    QString id() const override { return QString::fromLatin1(kId); }
    bool isConnected() const override { return !token_.isEmpty(); }
    QCoro::Task<QString> ensureRootFolder() override;
    QCoro::Task<void> ensureDir(QString path) override;
    QCoro::Task<std::vector<RemoteEntry>> list(QString path) override;
    QCoro::Task<QByteArray> readFile(QString path) override;
    QCoro::Task<void> writeFile(QString path, QByteArray bytes) override;
    QCoro::Task<void> deleteFile(QString path) override;
    QCoro::Task<std::optional<int64_t>> lastModified(QString path) override;
    void disconnect() override
    {
        token_.clear();
        knownDirs_.clear();
    }

private:
    struct Request {
        QByteArray verb;
        QString url;
        QByteArray body;
        bool api = true; // API requests carry the token; pre-signed transfer addresses nothing
        std::chrono::milliseconds timeout{0};
    };
    // The queue: waits for every request queued before, then runs the attempts.
    QCoro::Task<http::Response> send(QString label, Request request);
    QCoro::Task<http::Response> attempts(QString label, Request request);
    void requireToken() const;
    QString abs(const QString &path) const;
    QString api(const QString &path, const QString &query) const;
    QString pathQuery(const QString &path) const;
    // A transfer address from an answer; only http(s) addresses are followed.
    static QString href(const http::Response &r, const QString &what);
    // Forgets the folder and everything known below it.
    void forgetDirs(const QString &path);

    QNetworkAccessManager nam_;
    QString rootName_;
    QString apiUrl_;
    Timing timing_;
    std::chrono::milliseconds pacing_;
    std::chrono::milliseconds timeout_ = http::kTransferTimeout;
    QString token_;
    // Library-relative folders this storage made or saw listed: ensureDir sends nothing for
    // them, so an upload into a known folder costs two requests instead of one more per path
    // segment. An upload that finds its folder gone (409) forgets it and makes it again.
    QSet<QString> knownDirs_;
    AsyncLock queue_;
    int requests_ = 0;
};

} // namespace quillon
