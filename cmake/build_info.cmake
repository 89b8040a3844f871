# Writes build_info.cpp with the version, build number and revision (the short commit id when
# building from a checkout). Runs at every build; the file is rewritten only when a value
# changed, so a new commit recompiles one source file and never changes a command line.
# Inputs: SOURCE_DIR, OUT, VERSION, BUILD_NUMBER.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND git rev-parse --short=10 HEAD
                WORKING_DIRECTORY ${SOURCE_DIR}
                OUTPUT_VARIABLE revision
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT revision)
  set(revision "unknown")
endif()
set(text "// Generated at build time by cmake/build_info.cmake; do not edit.
#include \"util/build_info.h\"

namespace quillon::buildinfo {
const char version[] = \"${VERSION}\";
const char buildNumber[] = \"${BUILD_NUMBER}\";
const char revision[] = \"${revision}\";
} // namespace quillon::buildinfo
")
set(current "")
if(EXISTS ${OUT})
  file(READ ${OUT} current)
endif()
if(NOT current STREQUAL text)
  file(WRITE ${OUT} "${text}")
endif()
