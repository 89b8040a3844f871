#pragma once

namespace quillon {

// Which version of a note wins when both sides changed since the last agreement.
enum class ConflictChoice { useLocal, useRemote };

} // namespace quillon
