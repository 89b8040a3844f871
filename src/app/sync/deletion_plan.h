#pragma once
// The mass-deletion guard's value types, shared by the sync engine and the screens that ask.
#include <QString>

#include <cstdint>

namespace quillon {

// How many deletions one pass may make without asking: a pass is stopped when it would
// delete more than `count` notes, or at least kMinForShare notes that are more than `percent`
// of the notes known to both sides (an empty folder under a library of three notes asks too).
struct MassDeleteLimit {
    static constexpr int kMinForShare = 3;
    int count = 20;
    int percent = 30;
    bool exceededBy(int deletions, int known) const
    {
        if (deletions > count)
            return true;
        return deletions >= kMinForShare && int64_t(deletions) * 100 > int64_t(percent) * known;
    }
};

// The deletions a stopped pass would have made.
struct DeletionPlan {
    QString cloudId;
    int inLibrary = 0; // notes that would go to the library's trash
    int inCloud = 0;   // notes that would be deleted from the cloud
    int known = 0;     // notes with a baseline
    int total() const { return inLibrary + inCloud; }
};

// The question put to the user (and the error of a refused pass): what would go, and where.
QString describeDeletionPlan(const DeletionPlan &plan);

} // namespace quillon
