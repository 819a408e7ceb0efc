# Installation and packages.
#
# The command-line tools install like any other: the executables in bin/,
# their manual pages (made from --help by help2man) in share/man/man1/, and a
# bash completion where bash-completion looks for one. The library, its
# development files and the Python module install beside them
# (PackagingLibrary.cmake). `cpack -G DEB` makes one .deb for each
# component that pcs2wav_deb_package names. The window writes its files into
# the folder that holds it, so it is never installed into a system folder:
# it goes only into the portable archives, a .tar.gz on Linux and a .zip
# with the Windows tools.
#
# A new package takes its install rules (with COMPONENT NAME) and one call:
#   pcs2wav_deb_package(COMPONENT browser NAME pcsbrowse SECTION sound
#     DEPENDS_SHARED SUMMARY "one line" DESCRIPTION "paragraph" ...)
# which sets its control fields and installs its copyright and changelog
# into share/doc/NAME/. A file cmake/PackagingBrowser.cmake, if there is
# one, is read for such rules.
include(GNUInstallDirs)

set(PCS2WAV_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
# The .deb packages, by component; read by PackagingGenerators.cmake.
set(CPACK_PCS2WAV_DEB_COMPONENTS "")

# pcs2wav_deb_package(COMPONENT c NAME package SECTION section
#                     SUMMARY "line" DESCRIPTION "text"...
#                     [ARCHITECTURE all] [DEPENDS "fields"] [RECOMMENDS "fields"]
#                     [SHLIBDEPS] [EXCLUDE_FROM_ALL] [CONTROL_EXTRA file...])
# EXCLUDE_FROM_ALL for a component installed only when named, as its own
# install rules are.
# A macro, so that the CPACK_ variables land where include(CPack) reads them.
macro(pcs2wav_deb_package)
  cmake_parse_arguments(deb "SHLIBDEPS;EXCLUDE_FROM_ALL" "COMPONENT;NAME;SECTION;SUMMARY;ARCHITECTURE;DEPENDS;RECOMMENDS"
                        "DESCRIPTION;CONTROL_EXTRA" ${ARGN})
  string(TOUPPER "${deb_COMPONENT}" deb_upper)
  list(APPEND CPACK_PCS2WAV_DEB_COMPONENTS ${deb_COMPONENT})
  set(CPACK_DEBIAN_${deb_upper}_PACKAGE_NAME ${deb_NAME})
  set(CPACK_DEBIAN_${deb_upper}_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_${deb_upper}_PACKAGE_SECTION ${deb_SECTION})
  # The first line is the synopsis, the rest the long description.
  string(REPLACE ";" "" deb_text "${deb_DESCRIPTION}")
  set(CPACK_DEBIAN_${deb_upper}_DESCRIPTION "${deb_SUMMARY}\n${deb_text}")
  if(deb_ARCHITECTURE)
    set(CPACK_DEBIAN_${deb_upper}_PACKAGE_ARCHITECTURE ${deb_ARCHITECTURE})
  endif()
  if(deb_DEPENDS)
    set(CPACK_DEBIAN_${deb_upper}_PACKAGE_DEPENDS "${deb_DEPENDS}")
  endif()
  if(deb_RECOMMENDS)
    set(CPACK_DEBIAN_${deb_upper}_PACKAGE_RECOMMENDS "${deb_RECOMMENDS}")
  endif()
  if(deb_SHLIBDEPS)
    set(CPACK_DEBIAN_${deb_upper}_PACKAGE_SHLIBDEPS ON)
  else()
    set(CPACK_DEBIAN_${deb_upper}_PACKAGE_SHLIBDEPS OFF)
  endif()
  if(deb_CONTROL_EXTRA)
    set(CPACK_DEBIAN_${deb_upper}_PACKAGE_CONTROL_EXTRA "${deb_CONTROL_EXTRA}")
  endif()
  # What Debian's policy asks beside every package's files: the licence,
  # and the changelog compressed as man pages are.
  if(NOT WIN32)
    set(deb_only_when_named)
    if(deb_EXCLUDE_FROM_ALL)
      set(deb_only_when_named EXCLUDE_FROM_ALL)
    endif()
    install(FILES ${PCS2WAV_PACKAGING_DIR}/copyright
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${deb_NAME} COMPONENT ${deb_COMPONENT}
            ${deb_only_when_named})
    if(GZIP)
      install(FILES ${CMAKE_BINARY_DIR}/doc/changelog.gz
              DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${deb_NAME} COMPONENT ${deb_COMPONENT}
              ${deb_only_when_named})
    endif()
  endif()
endmacro()

# The command-line tools; every rule below follows this list.
set(PCS2WAV_COMMANDS pcs2wav)
if(TARGET wav2pcs)
  list(APPEND PCS2WAV_COMMANDS wav2pcs)
endif()

if(NOT WIN32)
  find_program(HELP2MAN help2man)
  find_program(GZIP gzip)
  if(NOT HELP2MAN OR NOT GZIP)
    message(WARNING "help2man or gzip is missing: no manual pages and no compressed changelog"
                    " (scripts/setup installs them)")
  endif()
  foreach(command IN LISTS PCS2WAV_COMMANDS)
    install(TARGETS ${command} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT cli)
    # One completion script serves every command; bash-completion loads it
    # by the command's name.
    install(FILES ${PCS2WAV_PACKAGING_DIR}/bash-completion
            DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
            RENAME ${command} COMPONENT cli)
    if(HELP2MAN AND GZIP AND NOT CMAKE_CROSSCOMPILING)
      # The page is made from the built command's --help and --version, so
      # the two never drift apart; man/COMMAND.h2m adds what --help lacks.
      # help2man writes the page in its locale's encoding, and the build's
      # own locale may be C: the Japanese of the examples needs UTF-8.
      set(page ${CMAKE_BINARY_DIR}/man/${command}.1)
      set(extra ${PROJECT_SOURCE_DIR}/man/${command}.h2m)
      set(extra_depends)
      if(EXISTS ${extra})
        set(extra_depends ${extra})
      endif()
      add_custom_command(
        OUTPUT ${page}.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
        COMMAND ${HELP2MAN} --no-info --section=1 --locale=C.UTF-8 --opt-include=${extra}
                --output=${page}
                $<TARGET_FILE:${command}>
        COMMAND ${GZIP} -9nf ${page}
        DEPENDS ${command} ${extra_depends}
        COMMENT "Making the manual page of ${command}"
        VERBATIM)
      add_custom_target(${command}_man_page ALL DEPENDS ${page}.gz)
      install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT cli)
      if(PCS2WAV_BUILD_TESTS)
        add_test(NAME ${command}_man_page_names_the_options_of_help
                 COMMAND ${PROJECT_SOURCE_DIR}/tests/package/man-options.sh
                         $<TARGET_FILE:${command}> ${page}.gz)
      endif()
    endif()
  endforeach()
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT cli)
  # The changelog of every package, compressed as man pages are (gzip -9n,
  # so the bytes depend on the text alone).
  if(GZIP)
    set(changelog ${CMAKE_BINARY_DIR}/doc/changelog)
    add_custom_command(
      OUTPUT ${changelog}.gz
      COMMAND ${CMAKE_COMMAND} -E copy ${PCS2WAV_PACKAGING_DIR}/changelog ${changelog}
      COMMAND ${GZIP} -9nf ${changelog}
      DEPENDS ${PCS2WAV_PACKAGING_DIR}/changelog
      COMMENT "Compressing the changelog"
      VERBATIM)
    add_custom_target(changelog ALL DEPENDS ${changelog}.gz)
  endif()
  if(PCS2WAV_BUILD_TESTS)
    add_test(NAME install_rules
             COMMAND ${PROJECT_SOURCE_DIR}/tests/package/check-install.sh ${CMAKE_BINARY_DIR}
                     ${PCS2WAV_COMMANDS})
  endif()
endif()

pcs2wav_deb_package(COMPONENT cli NAME pcs2wav SECTION sound SHLIBDEPS
  SUMMARY "convert a game's voice archive (.PCS) into WAV files and back"
  DESCRIPTION
    "pcs2wav turns every sound entry of a voice archive (a .PCS file of named\n"
    "entries coded as 4-bit IMA ADPCM) into a 16-bit PCM WAV file named after\n"
    "the entry, on several processors at once, and lists an archive's entries.\n"
    "wav2pcs goes the way back: it writes a copy of an archive in which chosen\n"
    "entries carry new recordings, encoded for this format's own decoder.")
include(${CMAKE_CURRENT_LIST_DIR}/PackagingLibrary.cmake)
if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/PackagingBrowser.cmake)
  include(${CMAKE_CURRENT_LIST_DIR}/PackagingBrowser.cmake)
endif()

# The window's portable archives: only with `--component window` (as cpack
# asks for it), never in a plain `cmake --install`.
if(PCS2WAV_BUILD_GUI)
  if(WIN32)
    install(TARGETS Project1 ${PCS2WAV_COMMANDS} RUNTIME DESTINATION . COMPONENT window
            EXCLUDE_FROM_ALL)
    # A text file that Notepad shows right on any Windows: UTF-8 with a byte
    # order mark, CR LF line ends.
    file(READ ${PCS2WAV_PACKAGING_DIR}/README.txt readme)
    string(REPLACE "\r\n" "\n" readme "${readme}")
    string(REPLACE "\n" "\r\n" readme "${readme}")
    string(ASCII 239 187 191 byte_order_mark)
    file(WRITE ${CMAKE_BINARY_DIR}/README.txt "${byte_order_mark}${readme}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 ${PCS2WAV_PACKAGING_DIR}/README.txt)
    install(FILES ${CMAKE_BINARY_DIR}/README.txt DESTINATION . COMPONENT window EXCLUDE_FROM_ALL)
  else()
    install(TARGETS Project1 RUNTIME DESTINATION . COMPONENT window EXCLUDE_FROM_ALL)
    install(FILES ${PCS2WAV_PACKAGING_DIR}/README.txt DESTINATION . RENAME README
            COMPONENT window EXCLUDE_FROM_ALL)
  endif()
endif()

set(CPACK_PACKAGE_NAME pcs2wav)
set(CPACK_PACKAGE_VENDOR pcs2wav)
# The project has no mail address of its own: the reserved top-level domain
# .invalid says so, and is a host name as the Maintainer field needs.
set(CPACK_PACKAGE_CONTACT "pcs2wav developers <pcs2wav@pcs2wav.invalid>")
# No summary for all packages: each .deb's description begins with its own
# (pcs2wav_deb_package).
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${CPACK_PCS2WAV_DEB_COMPONENTS} window)  # narrowed per generator below
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
if(WIN32)
  set(CPACK_ARCHIVE_WINDOW_FILE_NAME pcs2wav-${PROJECT_VERSION}-win32)
else()
  set(CPACK_ARCHIVE_WINDOW_FILE_NAME Project1-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})
endif()
# The .debs hold the tools, the library and the module; an archive the window.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/PackagingGenerators.cmake)
include(CPack)
