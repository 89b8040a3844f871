// A sync pass of a generated 1,000-note library against each fake cloud over real HTTP on
// 127.0.0.1: the first pass, which uploads everything, then a pass over a library already in
// agreement. Prints the requests sent, by kind, and the time of each pass; asserts nothing.
// The Yandex pacing is set to 0 for the measurement (the real 450 ms would dominate).
//
// Run: build/bin/cloud_sync_bench [NOTES]
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <QMap>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

#include "data/library_services.h"
#include "fakes/fake_google_server.h"
#include "fakes/fake_yandex_server.h"
#include "generator/library_generator.h"
#include "support/temp_home.h"
#include "sync/google_drive_storage.h"
#include "sync/sync_manager.h"
#include "sync/yandex_disk_storage.h"

using namespace quillon;
using namespace std::chrono_literals;

namespace {

FILE *figures = nullptr;

struct Figures {
    qint64 ms = 0;
    int requests = 0;
    int listings = 0;
    QMap<QString, int> kinds; // "METHOD path" with ids as "*" → count
};

// A request's kind: its method and path, with the segments that name one file (ids, upload
// and download addresses) as "*".
QString kindOf(const test::FakeRequest &r)
{
    QStringList segments = r.path.split(QLatin1Char('/'));
    for (QString &segment : segments) {
        const bool digits = std::any_of(segment.cbegin(), segment.cend(), [](QChar c) { return c.isDigit(); });
        const bool allDigits = std::all_of(segment.cbegin(), segment.cend(), [](QChar c) { return c.isDigit(); });
        const bool named = digits && (allDigits || segment.size() > 3); // "v3" is a version, not a name
        if (named)
            segment = QStringLiteral("*");
    }
    return QString::fromLatin1(r.method) + QLatin1Char(' ') + segments.join(QLatin1Char('/'));
}

// Listing requests of each fake: Drive listings are "'<id>' in parents" queries without a
// name; Yandex listings carry an offset.
int listings(const test::FakeHttpServer &server)
{
    int n = 0;
    for (const test::FakeRequest &r : server.requests()) {
        const QString q = r.param(QStringLiteral("q"));
        if ((!q.isEmpty() && !q.startsWith(QLatin1String("name="))) || r.has(QStringLiteral("offset")))
            ++n;
    }
    return n;
}

Figures pass(SyncManager &sync, test::FakeHttpServer &server)
{
    server.clearRequests();
    QElapsedTimer clock;
    clock.start();
    test::run(sync.syncNow());
    Figures f{clock.elapsed(), int(server.requests().size()), listings(server), {}};
    for (const test::FakeRequest &r : server.requests())
        ++f.kinds[kindOf(r)];
    return f;
}

void printKinds(const char *pass, const Figures &f)
{
    std::fprintf(figures, "  %s:", pass);
    for (auto it = f.kinds.cbegin(); it != f.kinds.cend(); ++it)
        std::fprintf(figures, "  %s %d", qUtf8Printable(it.key()), it.value());
    std::fprintf(figures, "\n");
}

void measure(const char *name, int notes, test::FakeHttpServer &server, std::unique_ptr<CloudStorage> cloud)
{
    QTemporaryDir tmp;
    const QString root = tmp.path() + QStringLiteral("/lib");
    const auto generated = bench::LibraryGenerator::generate(root, {.notes = notes});
    LibraryServices services(root);
    services.db.open();
    SyncManager sync(
        services.db, services.storage,
        [](QString, int64_t, int64_t, std::optional<QString>, std::optional<QString>) -> QCoro::Task<ConflictDecision> {
            co_return ConflictDecision{ConflictChoice::useLocal, false};
        },
        {cloud.get()});
    // Connecting makes the root folder; the passes start from there.
    test::run(cloud->ensureRootFolder());
    const Figures first = pass(sync, server);
    const Figures again = pass(sync, server);
    std::fprintf(figures, "%-13s %5d notes %4d folders | first pass: %6lld ms %6d requests (%d listings) | unchanged pass: "
                "%5lld ms %5d requests (%d listings)\n",
                name, generated.notes, generated.folders, qlonglong(first.ms), first.requests, first.listings,
                qlonglong(again.ms), again.requests, again.listings);
    printKinds("first pass", first);
    printKinds("unchanged pass", again);
    std::fflush(figures);
}

} // namespace

int main(int argc, char **argv)
{
    test::TempHome::installProcessHome();
    QCoreApplication app(argc, argv);
    const int notes = argc > 1 ? std::atoi(argv[1]) : 1000;
    // The engine's "[sync]" and the queue's "[yandex]" lines would drown the figures: they go
    // to /dev/null, the figures to the original standard output.
    std::fflush(stdout);
    figures = fdopen(dup(STDOUT_FILENO), "w");
    if (!std::freopen("/dev/null", "w", stdout) || !figures)
        return 1;

    {
        test::FakeGoogleServer google;
        google.start();
        auto drive = std::make_unique<GoogleDriveStorage>(
            QStringLiteral("Quillon"), google.baseUrl(),
            GoogleOAuthSettings{{}, google.baseUrl() + QStringLiteral("/token"),
                                QString::fromLatin1(test::FakeGoogleServer::kClientId),
                                QString::fromLatin1(test::FakeGoogleServer::kClientSecret)});
        const auto [a, r] = google.issueTokens();
        drive->setTokens(a, r, QDateTime::currentMSecsSinceEpoch() + 3600000);
        measure("google-drive", notes, google, std::move(drive));
    }
    {
        test::FakeYandexServer yandex;
        yandex.start();
        auto disk = std::make_unique<YandexDiskStorage>(QStringLiteral("Quillon"), yandex.baseUrl(),
                                                        YandexTiming{0ms, 0ms, 1000ms, 20000ms});
        disk->setToken(yandex.issueToken());
        measure("yandex-disk", notes, yandex, std::move(disk));
    }
    return 0;
}
