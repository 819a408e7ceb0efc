# Read by cpack for each generator: which component it packs.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_COMPONENTS_ALL ${CPACK_PCS2WAV_DEB_COMPONENTS})
  # Each package's description begins with its own summary line: CPack
  # would put the project's before every package's, unless it takes the
  # project's summary for its default.
  set(CPACK_DEBIAN_CLI_DESCRIPTION
      "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}\n${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
  set(CPACK_DEFAULT_PACKAGE_DESCRIPTION_SUMMARY "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}")
else()
  set(CPACK_COMPONENTS_ALL window)
  # It unpacks into a folder of its own, named as the archive.
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_PACKAGE_FILE_NAME ${CPACK_ARCHIVE_WINDOW_FILE_NAME})
endif()
