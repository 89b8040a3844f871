# Installation layout and the Debian package (CPack, generator DEB).
#   /usr/bin/quillon, /usr/bin/quillonctl, /usr/bin/quillon-pdf (quillonctl runs it for PDFs)
#   /usr/lib/quillon/libquillon_core.so, libquillon_docs.so, libquillon_net.so,
#                    libquillon_ui.so, libvoxbridge.so (the speech engine lies beside the
#                    application's libraries, where the app opens it), libquillonctl_cloud.so
#                    and libquillonctl_export.so (quillonctl's sync and cloud commands and its
#                    ZIP export, opened from beside the core library)
#   /usr/share/applications, /usr/share/metainfo, /usr/share/icons/hicolor/<n>x<n>/apps,
#   /usr/share/man/man1/quillonctl.1.gz
# Installing (and so cpack) takes the targets as they are built and never builds "all": the
# package test runs on the tree CI has built, and scripts/package builds only what it ships.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)
set(QUILLON_APP_ID app.quillon.Quillon)

set_target_properties(quillon quillonctl quillon-pdf PROPERTIES INSTALL_RPATH "$ORIGIN/../lib/quillon")
set(QUILLON_INSTALLED_LIBS quillon_core quillon_docs quillon_net quillon_ui quillonctl_cloud quillonctl_export)
if(TARGET voxbridge)
  list(APPEND QUILLON_INSTALLED_LIBS voxbridge)
endif()
set_target_properties(${QUILLON_INSTALLED_LIBS} PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS quillon quillonctl quillon-pdf RUNTIME DESTINATION bin)
install(TARGETS ${QUILLON_INSTALLED_LIBS} LIBRARY DESTINATION lib/quillon)

install(FILES ${CMAKE_SOURCE_DIR}/assets/linux/${QUILLON_APP_ID}.desktop DESTINATION share/applications)
install(FILES ${CMAKE_SOURCE_DIR}/assets/linux/${QUILLON_APP_ID}.metainfo.xml DESTINATION share/metainfo)

# Icons at the hicolor theme's usual sizes, scaled from the 1024 px master.
find_program(CONVERT_PROGRAM convert)
set(QUILLON_ICON_SIZES 16 24 32 48 64 128 256 512)
set(icon_outputs "")
foreach(size ${QUILLON_ICON_SIZES})
  set(out ${CMAKE_BINARY_DIR}/icons/${size}x${size}/${QUILLON_APP_ID}.png)
  add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
      COMMAND ${CONVERT_PROGRAM} ${CMAKE_SOURCE_DIR}/assets/icon_1024.png -resize ${size}x${size} ${out}
      DEPENDS ${CMAKE_SOURCE_DIR}/assets/icon_1024.png VERBATIM)
  list(APPEND icon_outputs ${out})
  install(FILES ${out} DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(quillon_icons ALL DEPENDS ${icon_outputs})

# The man page of quillonctl, made from its own --help and --version.
find_program(HELP2MAN_PROGRAM help2man)
set(man ${CMAKE_BINARY_DIR}/man/quillonctl.1)
add_custom_command(OUTPUT ${man}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
            ${HELP2MAN_PROGRAM} --no-info --no-discard-stderr
            --name "command-line companion of the Quillon notes library"
            --output ${man} $<TARGET_FILE:quillonctl>
    COMMAND gzip -9nf ${man}
    DEPENDS quillonctl VERBATIM)
add_custom_target(quillon_man_page ALL DEPENDS ${man}.gz)
install(FILES ${man}.gz DESTINATION share/man/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillon)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quillon developers")
set(CPACK_PACKAGE_CONTACT "The Quillon developers <hello@quillon.app>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Markdown notes as plain files, with history, search and sync")
set(CPACK_PACKAGE_DESCRIPTION "Quillon keeps a personal library of Markdown notes as ordinary files,
with a history of every change, instant search, two-way sync with Google Drive, Yandex Disk or a
folder, three editing views, diagrams, drawings, on-device dictation and PDF export.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${QUILLON_BUILD_NUMBER})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://quillon.app)
# Shared-library dependencies are read from the binaries (dpkg-shlibdeps); what is opened at
# run time (platform and image plugins, the web engine's helper process, fonts) is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/lib)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, libqt6svg6, qt6-image-formats-plugins, libqt6webenginecore6-bin, fonts-dejavu-core, fonts-dejavu-extra, fonts-noto-core, fonts-noto-cjk, fonts-material-design-icons-iconfont")
# xdg-utils opens links and the downloaded package outside a desktop with a portal.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring | kwalletmanager, qt6-translations-l10n, qt6-wayland, xdg-utils")
# The build carries debug information; the package does not.
set(CPACK_STRIP_FILES TRUE)
include(CPack)
