# The layering rules of the source tree, checked at every build of quillon_ui (a violation
# fails the build with the file and the include named):
#   - core (util, data, sync, state, services) never includes the interface folders;
#   - widgets never include screens or the entry (main);
#   - the interface (theme, render, widgets, screens, l10n, main) reaches the library only through
#     AppState: it may include state/*, the record types (data/models.h, data/note_text.h,
#     data/history_event.h, data/recovered_text.h),
#     the sync value types (sync/conflict_choice.h, sync/sync_activity.h, sync/deletion_plan.h,
#     the Yandex sign-in's sync/yandex_disk_auth.h) and util/*, but no
#     repository, service, storage, sync engine, lock or SQLite header;
#   - services (dictation, speech model, updates) are driven from the interface only by the part
#     that owns each one: the dictation controller, the update screen, the speech-model and
#     what's-new dialogs and the entry; a screen or widget besides those never includes them;
#   - a screen opens another only through the navigator: a screen's header (screens/*_screen.h)
#     is included by its own source, the navigator, the shell's section factory and the parts
#     a screen is split into (screen_parts), never by another screen.
# Input: SOURCE_DIR (src/app), STAMP (touched when every rule holds).
cmake_minimum_required(VERSION 3.25)
set(core_dirs util data sync state services)
set(ui_dirs theme render widgets screens l10n main)
set(ui_may_include
    "data/models.h" "data/note_text.h" "data/history_event.h" "data/recovered_text.h"
    "sync/conflict_choice.h" "sync/sync_activity.h" "sync/deletion_plan.h" "sync/yandex_disk_auth.h")
set(ui_may_not_include "util/async_lock.h" "util/sqlite.h" "util/dir_walk.h")
set(screen_openers "screens/navigator.cpp" "screens/section_screens.cpp")
set(service_owners "screens/note_dictation.cpp" "screens/update_screen.h" "screens/update_screen.cpp"
    "widgets/whisper_install_dialog.cpp" "widgets/whats_new_dialog.h" "widgets/whats_new_dialog.cpp")
set(screen_parts "screens/note_dictation.cpp>screens/note_editor_screen.h")

set(errors "")
function(includes_of file out)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  set(result "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
    list(APPEND result "${header}")
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

foreach(dir IN LISTS core_dirs ui_dirs)
  file(GLOB_RECURSE files ${SOURCE_DIR}/${dir}/*.h ${SOURCE_DIR}/${dir}/*.cpp)
  foreach(file IN LISTS files)
    file(RELATIVE_PATH rel ${SOURCE_DIR} ${file})
    includes_of(${file} headers)
    foreach(header IN LISTS headers)
      string(REGEX MATCH "^[a-z_]+" top "${header}")
      if(dir IN_LIST core_dirs AND top IN_LIST ui_dirs)
        string(APPEND errors "  ${rel}: core includes the interface header ${header}\n")
      elseif(dir STREQUAL "widgets" AND (top STREQUAL "screens" OR top STREQUAL "main"))
        string(APPEND errors "  ${rel}: a widget includes ${header}; widgets never know the screens\n")
      elseif(dir STREQUAL "screens" AND header MATCHES "^screens/[a-z_]+_screen\\.h$"
             AND NOT rel IN_LIST screen_openers AND NOT "${rel}>${header}" IN_LIST screen_parts)
        string(REGEX REPLACE "\\.(h|cpp)$" "" own "${rel}")
        if(NOT header STREQUAL "${own}.h")
          string(APPEND errors "  ${rel}: includes ${header}; screens open each other through screens/navigator.h\n")
        endif()
      elseif(dir IN_LIST ui_dirs)
        if(top STREQUAL "services" AND (dir STREQUAL "screens" OR dir STREQUAL "widgets")
           AND NOT rel IN_LIST service_owners)
          string(APPEND errors "  ${rel}: includes ${header}; a service is driven by the part that owns it\n")
        elseif((top STREQUAL "data" OR top STREQUAL "sync") AND NOT header IN_LIST ui_may_include)
          string(APPEND errors "  ${rel}: includes ${header}; the interface goes through AppState\n")
        elseif(header IN_LIST ui_may_not_include)
          string(APPEND errors "  ${rel}: includes ${header}; the interface goes through AppState\n")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(errors)
  message(FATAL_ERROR "Layering broken:\n${errors}")
endif()
file(TOUCH ${STAMP})
