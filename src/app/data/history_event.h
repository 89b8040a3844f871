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

// Events per page of the history log; a page with fewer is the last.
inline constexpr int kHistoryPageSize = 50;

} // namespace quillon
