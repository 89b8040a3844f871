#pragma once
// The fixed, locale-independent time texts of the notes screens. Times are ms since the Unix
// epoch, shown in local time; the year is never padded.
#include <QString>

#include <cstdint>

namespace quillon::timefmt {

// "2024-03-07 09:05": a note row's last-opened time.
QString minutes(int64_t ms);
// "2025-03-04 09:05:07.120": a trashed note's time of trashing.
QString milliseconds(int64_t ms);
// "09:05": a history event's time of day, 24-hour clock.
QString clock(int64_t ms);
// "09:05:07": a note version's time of day; several versions often share a minute.
QString clockSeconds(int64_t ms);
// "04.03.2025": a history day header for days before yesterday.
QString dayMonthYear(int64_t ms);

} // namespace quillon::timefmt
