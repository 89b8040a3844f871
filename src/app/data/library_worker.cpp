#include "data/library_worker.h"

namespace quillon {

LibraryWorker::LibraryWorker(QString libraryRoot, std::function<void()> onHistoryChanged,
                             std::function<void()> onSearchChanged)
    : root_(std::move(libraryRoot)), onHistoryChanged_(std::move(onHistoryChanged)),
      onSearchChanged_(std::move(onSearchChanged))
{
    // One thread, kept for the life of the worker: jobs run in order and each connection
    // is only ever used by the one thread at a time.
    pool_.setMaxThreadCount(1);
    pool_.setExpiryTimeout(-1);
}

LibraryWorker::~LibraryWorker() { pool_.waitForDone(); }

LibraryServices &LibraryWorker::services()
{
    if (!services_) {
        auto made = std::make_unique<LibraryServices>(root_);
        made->db.open();
        services_ = std::move(made);
    }
    return *services_;
}

} // namespace quillon
