#pragma once
// One file transfer of the sync engine, as the activity stream publishes it.
#include <QMetaType>
#include <QString>

#include <cstdint>
#include <memory>

namespace quillon {

// The engine publishes only upload and download; the others exist for the sync screen.
enum class SyncOp { upload, download, deleteRemote, deleteLocal, mkdir, conflict };

enum class SyncStatus { running, done, failed };

// Published first with status running; the engine then changes the status of the same
// object and publishes it again, so listeners recognise a record by its address.
struct SyncActivity {
    QString cloudId;
    SyncOp op = SyncOp::upload;
    QString path; // library-relative
    SyncStatus status = SyncStatus::running;
    int64_t at = 0; // wall-clock ms since the epoch when the record was created
};

using SyncActivityPtr = std::shared_ptr<SyncActivity>;

} // namespace quillon

Q_DECLARE_METATYPE(quillon::SyncActivityPtr)
