#pragma once
// The build's identity, defined in a source file generated at build time (see
// cmake/build_info.cmake), so that a new commit recompiles that one file only.

namespace quillon::buildinfo {

extern const char version[];     // project version, e.g. "0.1.0"
extern const char buildNumber[]; // QUILLON_BUILD_NUMBER given to CMake, "1" by default
extern const char revision[];    // short commit id, or "unknown" outside a checkout

} // namespace quillon::buildinfo
