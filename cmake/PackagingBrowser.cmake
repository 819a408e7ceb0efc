# The browser's install rules and its package, included by Packaging.cmake.
#
# On Linux the browser installs as a desktop program, under the install
# component `browser` (cpack makes the .deb `pcsbrowse` of it, so that the
# command-line tools' package needs neither GTK nor libpulse): bin/pcsbrowse,
# its Japanese catalogue in share/locale, a .desktop file, the icon in the
# hicolor theme at several sizes (made from MAINICON.txt), an AppStream
# metainfo file, the voice archive's MIME type, a manual page, its guide
# (docs/browser.md with its two screenshots) in share/doc/pcsbrowse/, and
# the licence and changelog that Debian's policy asks for. Like the window's
# archives, it is installed only when asked for by name:
#   cmake --install build/default --component browser --prefix DIR
# On Windows PcsBrowse.exe goes into the .zip beside Project1.exe.
if(NOT TARGET pcsbrowse)
  return()
endif()

set(PCSBROWSE_ID invalid.pcs2wav.pcsbrowse)
set(PCSBROWSE_FILES ${PROJECT_SOURCE_DIR}/packaging/browser)

if(WIN32)
  install(TARGETS pcsbrowse RUNTIME DESTINATION . COMPONENT window EXCLUDE_FROM_ALL)
  return()
endif()

install(TARGETS pcsbrowse RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT browser
        EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_BINARY_DIR}/browse/locale/ja/LC_MESSAGES/pcsbrowse.mo
        DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/ja/LC_MESSAGES COMPONENT browser EXCLUDE_FROM_ALL)
install(FILES ${PCSBROWSE_FILES}/${PCSBROWSE_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT browser EXCLUDE_FROM_ALL)
install(FILES ${PCSBROWSE_FILES}/${PCSBROWSE_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT browser EXCLUDE_FROM_ALL)
install(FILES ${PCSBROWSE_FILES}/${PCSBROWSE_ID}.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages COMPONENT browser EXCLUDE_FROM_ALL)

install(FILES ${PROJECT_SOURCE_DIR}/docs/browser.md ${PROJECT_SOURCE_DIR}/docs/browser-ja.png
              ${PROJECT_SOURCE_DIR}/docs/browser-en.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/pcsbrowse COMPONENT browser EXCLUDE_FROM_ALL)

# The icon at the theme's usual sizes.
set(icons)
foreach(size 16 32 48 64 128 256)
  set(png ${CMAKE_BINARY_DIR}/browse/icons/${size}x${size}/${PCSBROWSE_ID}.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/browse/icons/${size}x${size}
    COMMAND make_icon_png ${PROJECT_SOURCE_DIR}/MAINICON.txt ${size} ${png}
    DEPENDS make_icon_png ${PROJECT_SOURCE_DIR}/MAINICON.txt
    COMMENT "Making the ${size} x ${size} icon"
    VERBATIM)
  list(APPEND icons ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          COMPONENT browser EXCLUDE_FROM_ALL)
endforeach()
add_custom_target(pcsbrowse_icons ALL DEPENDS ${icons})

# The manual page, made from --help as the tools' are.
if(HELP2MAN AND GZIP)
  set(page ${CMAKE_BINARY_DIR}/man/pcsbrowse.1)
  add_custom_command(
    OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${HELP2MAN} --no-info --section=1 --locale=C.UTF-8
            --opt-include=${PROJECT_SOURCE_DIR}/man/pcsbrowse.h2m --output=${page}
            $<TARGET_FILE:pcsbrowse>
    COMMAND ${GZIP} -9nf ${page}
    DEPENDS pcsbrowse ${PROJECT_SOURCE_DIR}/man/pcsbrowse.h2m
    COMMENT "Making the manual page of pcsbrowse"
    VERBATIM)
  add_custom_target(pcsbrowse_man_page ALL DEPENDS ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT browser
          EXCLUDE_FROM_ALL)
endif()
# Its own .deb, beside the command-line tools'.
pcs2wav_deb_package(COMPONENT browser NAME pcsbrowse SECTION sound SHLIBDEPS EXCLUDE_FROM_ALL
  SUMMARY "browse a game's voice archive (.PCS): list, play and extract its voices"
  DESCRIPTION
    "pcsbrowse shows the entries of a voice archive (a .PCS file of named\n"
    "entries coded as 4-bit IMA ADPCM) with their lengths, rates and sizes,\n"
    "finds entries as one types part of a name or a pattern, plays the chosen\n"
    "voice at once through PulseAudio or PipeWire with a position slider, and\n"
    "extracts the chosen entries, or all of them, as 16-bit PCM WAV files.")

if(PCS2WAV_BUILD_TESTS)
  add_test(NAME browser_install_rules
           COMMAND ${PROJECT_SOURCE_DIR}/tests/package/check-browser-install.sh ${CMAKE_BINARY_DIR})
endif()
