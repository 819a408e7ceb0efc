# Installation and packages.
#
# The command-line tools install like any other: the executables in bin/,
# their manual pages (made from --help by help2man) in share/man/man1/, and a
# bash completion where bash-completion looks for one. `cpack` makes a .deb
# of them. The window writes its files into the folder that holds it, so it
# is never installed into a system folder: it goes only into the portable
# archives, a .tar.gz on Linux and a .zip with the Windows tools.
include(GNUInstallDirs)

# The command-line tools; every rule below follows this list.
set(PCS2WAV_COMMANDS pcs2wav)
if(TARGET wav2pcs)
  list(APPEND PCS2WAV_COMMANDS wav2pcs)
endif()

set(PCS2WAV_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)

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
  # What Debian's policy asks beside every package's files: the licence, and
  # the changelog compressed as man pages are (gzip -9n, so the bytes depend
  # on the text alone).
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PCS2WAV_PACKAGING_DIR}/copyright
          DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT cli)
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
    install(FILES ${changelog}.gz DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT cli)
  endif()
  if(PCS2WAV_BUILD_TESTS)
    add_test(NAME install_rules
             COMMAND ${PROJECT_SOURCE_DIR}/tests/package/check-install.sh ${CMAKE_BINARY_DIR}
                     ${PCS2WAV_COMMANDS})
  endif()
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

# The .deb packages, by install component; the browser adds its own.
set(CPACK_PCS2WAV_DEB_COMPONENTS cli)
include(${CMAKE_CURRENT_LIST_DIR}/PackagingBrowser.cmake)

set(CPACK_PACKAGE_NAME pcs2wav)
set(CPACK_PACKAGE_VENDOR pcs2wav)
# The project has no mail address of its own: the reserved top-level domain
# .invalid says so, and is a host name as the Maintainer field needs.
set(CPACK_PACKAGE_CONTACT "pcs2wav developers <pcs2wav@pcs2wav.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert a game's voice archive (.PCS) into WAV files and back")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${CPACK_PCS2WAV_DEB_COMPONENTS} window)  # narrowed per generator below

set(CPACK_DEBIAN_CLI_PACKAGE_NAME pcs2wav)
set(CPACK_DEBIAN_CLI_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "pcs2wav turns every sound entry of a voice archive (a .PCS file of named\n"
    "entries coded as 4-bit IMA ADPCM) into a 16-bit PCM WAV file named after\n"
    "the entry, on several processors at once, and lists an archive's entries.\n"
    "wav2pcs goes the way back: it writes a copy of an archive in which chosen\n"
    "entries carry new recordings, encoded for this format's own decoder.")
string(REPLACE ";" "" CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
if(WIN32)
  set(CPACK_ARCHIVE_WINDOW_FILE_NAME pcs2wav-${PROJECT_VERSION}-win32)
else()
  set(CPACK_ARCHIVE_WINDOW_FILE_NAME Project1-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})
endif()
# The .deb holds the command-line tools, an archive the window.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/PackagingGenerators.cmake)
include(CPack)
