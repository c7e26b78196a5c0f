# Installing (cmake --install build --prefix PREFIX) and packaging (cpack in
# the build folder, or scripts/package). Included at the end of the top
# folder, once every crate has declared the libraries and modules it opens
# when first needed.
#
# The installation: the program's folder, which the updater replaces in place
# (the executable, the modules it opens when first needed, found through its
# run path, the release marker naming the version, the licences), a command
# on the path leading into it, and what the desktop finds the program by: its
# entry, whose StartupWMClass is the windows' WM_CLASS (the application id),
# its icon in the hicolor theme (the SVG, and PNGs rasterised from it at the
# fixed sizes), and its AppStream metainfo.
#
# The packages: the release archive the updater installs, holding the
# program's folder alone (one folder named like the installation with the
# executable directly inside: xupdate/install.h), and a Debian package of the
# whole installation under /usr.
include(GNUInstallDirs)
set(app_dir ${CMAKE_SOURCE_DIR}/crates/lomira-ai-chat)
set(app_binary_dir ${CMAKE_BINARY_DIR}/crates/lomira-ai-chat)
file(STRINGS ${app_dir}/include/lomira_ai_chat/settings/settings_window.h version_line REGEX "kSettingsVersionText = ")
string(REGEX MATCH "[0-9]+\\.[0-9]+\\.[0-9]+" LOMIRA_VERSION "${version_line}")

# ---- The program's folder ------------------------------------------------------

set(program_folder ${CMAKE_INSTALL_LIBDIR}/lomira-ai-chat)
set(release_marker ${app_binary_dir}/lomira-release)
file(WRITE ${release_marker} "${LOMIRA_VERSION}\n")
set_target_properties(lomira-ai-chat-program PROPERTIES INSTALL_RPATH "$ORIGIN")
get_property(lazy_modules GLOBAL PROPERTY LOMIRA_LAZY_MODULES)
function(lomira_install_program_folder destination)
  install(TARGETS lomira-ai-chat-program ${lazy_modules}
          RUNTIME DESTINATION ${destination} ${ARGN} LIBRARY DESTINATION ${destination} ${ARGN})
  install(FILES ${release_marker} ${CMAKE_BINARY_DIR}/THIRD-PARTY-LICENCES.txt DESTINATION ${destination} ${ARGN})
endfunction()
lomira_install_program_folder(${program_folder})
# The release archive's copy of the folder, at its top: a component of its
# own, left out of a plain install.
lomira_install_program_folder(lomira-ai-chat COMPONENT release-archive EXCLUDE_FROM_ALL)

# ---- The command and the desktop's files ------------------------------------------

file(RELATIVE_PATH bin_to_program /${CMAKE_INSTALL_BINDIR} /${program_folder}/lomira-ai-chat)
install(CODE "
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(CREATE_LINK \"${bin_to_program}\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/lomira-ai-chat\" SYMBOLIC)")
install(FILES ${app_dir}/desktop/app.lomira.AIChat.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${app_dir}/desktop/app.lomira.AIChat.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(app_icon ${app_dir}/assets/icons/app-icon-light.svg)
set(icon_theme ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${app_icon} DESTINATION ${icon_theme}/scalable/apps RENAME lomira-ai-chat.svg)
# Built with the program, so that an install after its build finds them.
find_program(LOMIRA_RSVG_CONVERT rsvg-convert REQUIRED)
set(icon_pngs "")
foreach(size 16 32 48 64 128 256 512)
  set(png ${app_binary_dir}/hicolor/${size}x${size}/lomira-ai-chat.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${LOMIRA_RSVG_CONVERT} --width ${size} --height ${size} --keep-aspect-ratio --output ${png} ${app_icon}
    DEPENDS ${app_icon}
    COMMENT "Rasterising the application icon at ${size}x${size}")
  install(FILES ${png} DESTINATION ${icon_theme}/${size}x${size}/apps)
  list(APPEND icon_pngs ${png})
endforeach()
add_custom_target(lomira-ai-chat-icons DEPENDS ${icon_pngs})
add_dependencies(lomira-ai-chat-program lomira-ai-chat-icons)

# ---- The packages --------------------------------------------------------------------

set(LOMIRA_PACKAGE_MAINTAINER "Lomira AI Chat maintainers <maintainers@lomira.app>" CACHE STRING
  "The Debian package's maintainer")
set(CPACK_PACKAGE_NAME lomira-ai-chat)
set(CPACK_PACKAGE_VERSION ${LOMIRA_VERSION})
set(CPACK_PACKAGE_VENDOR "Lomira")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Chat with language and image models, several at once")
set(CPACK_PACKAGE_CONTACT ${LOMIRA_PACKAGE_MAINTAINER})
set(CPACK_GENERATOR TGZ DEB)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
set(CPACK_THREADS 0)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The libraries opened when first needed are no links of the executable, so
# dpkg-shlibdeps cannot see them: the package names their packages itself.
get_property(lazy_libraries GLOBAL PROPERTY LOMIRA_LAZY_LIBRARIES)
set(lazy_library_packages "")
foreach(library IN LISTS lazy_libraries)
  execute_process(COMMAND dpkg-query --search ${library} OUTPUT_VARIABLE owner RESULT_VARIABLE searched ERROR_QUIET)
  if(NOT searched EQUAL 0 OR NOT owner MATCHES "^([^:,]+)")
    message(FATAL_ERROR "no Debian package holds ${library} (dpkg-query --search)")
  endif()
  list(APPEND lazy_library_packages ${CMAKE_MATCH_1})
endforeach()
list(REMOVE_DUPLICATES lazy_library_packages)
list(SORT lazy_library_packages)
string(REPLACE ";" ", " CPACK_DEBIAN_PACKAGE_DEPENDS "${lazy_library_packages}")
# What each generator packs (CPACK_PROJECT_CONFIG_FILE, read by cpack per generator).
configure_file(${CMAKE_CURRENT_LIST_DIR}/PackageGenerators.cmake.in ${CMAKE_BINARY_DIR}/CPackGenerators.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackGenerators.cmake)
include(CPack)
