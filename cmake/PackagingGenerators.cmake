# Read by cpack for each generator: which component it packs.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_COMPONENTS_ALL ${CPACK_PCS2WAV_DEB_COMPONENTS})
else()
  set(CPACK_COMPONENTS_ALL window)
  # It unpacks into a folder of its own, named as the archive.
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_PACKAGE_FILE_NAME ${CPACK_ARCHIVE_WINDOW_FILE_NAME})
endif()
