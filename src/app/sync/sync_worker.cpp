#include "sync/sync_worker.h"

#include <map>
#include <memory>

#include "data/app_db.h"
#include "data/library_services.h"
#include "util/sqlite.h"

namespace quillon::syncworker {

QThreadPool &pool()
{
    static QThreadPool *p = [] {
        auto *pool = new QThreadPool;
        pool->setMaxThreadCount(1);
        // The thread, and with it its connections, lives as long as the process.
        pool->setExpiryTimeout(-1);
        return pool;
    }();
    return *p;
}

Database &connection(const QString &path)
{
    thread_local std::map<QString, std::unique_ptr<Database>> connections;
    auto it = connections.find(path);
    if (it != connections.end())
        return *it->second;
    // A process that syncs many libraries one after another (tests, the soak benchmark) does
    // not keep every connection it ever opened.
    if (connections.size() >= 8)
        connections.clear();
    auto db = AppDb::openDatabaseFile(path);
    AppDb::useWal(*db);
    return *connections.emplace(path, std::move(db)).first->second;
}

LibraryServices &library(const QString &root)
{
    thread_local std::map<QString, std::unique_ptr<LibraryServices>> services;
    auto it = services.find(root);
    if (it != services.end())
        return *it->second;
    if (services.size() >= 8)
        services.clear();
    return *services.emplace(root, std::make_unique<LibraryServices>(root)).first->second;
}

} // namespace quillon::syncworker
