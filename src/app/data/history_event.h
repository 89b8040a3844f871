#pragma once
// One line of the history log (history.db), as the history service answers it and the history
// screen shows it. Times are milliseconds since the Unix epoch.
#include <QString>

#include <cstdint>
#include <optional>

namespace quillon {

// A NULL column reads as "".
struct HistoryEvent {
    int64_t ts = 0; // ms since the Unix epoch
    QString action; // "create", "edit", …, "folder_create", …
    std::optional<QString> noteId; // none for folder events
    QString title;
    QString folderPath; // library-relative, "" for the library directory
    QString snippet;

    // Names beginning with "folder_" are folder events; all others are note events.
    bool isFolderEvent() const { return action.startsWith(QStringLiteral("folder_")); }
    bool operator==(const HistoryEvent &) const = default;
};

// One stored text of a note: the snapshot taken by the event at ts.
struct NoteVersion {
    int64_t ts = 0; // ms since the Unix epoch, the event's and the snapshot's
    QString action; // the event that took it ("create", "edit", "import", …); "" when absent
    QString snippet; // that event's snippet ("" for most)
    int64_t size = 0; // bytes of the text in UTF-8
    bool operator==(const NoteVersion &) const = default;
};

// Events per page of the history log; a page with fewer is the last.
inline constexpr int kHistoryPageSize = 50;

} // namespace quillon
