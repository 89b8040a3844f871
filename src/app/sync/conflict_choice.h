#pragma once

namespace quillon {

// Which version of a note wins when both sides changed since the last agreement.
enum class ConflictChoice { useLocal, useRemote };

// A choice and who made it. Only a choice the user made may discard the other version; when
// the application decided alone (no one to ask), the losing text is kept as a conflict copy.
struct ConflictDecision {
    ConflictChoice choice = ConflictChoice::useLocal;
    bool byUser = false;
};

} // namespace quillon
