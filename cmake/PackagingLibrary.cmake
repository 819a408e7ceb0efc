# The library's packages, as Debian's library rules have them:
#   libpcs2wav0      the shared library, named after its SONAME, with its
#                    symbols file and shlibs
#   libpcs2wav-dev   the header, the .so link, the pkg-config file, the CMake
#                    package, the manual page and the example
#   python3-pcs2wav  the Python module over the library (ctypes: nothing to
#                    compile where it is installed)
# On Windows the DLL, its import library and .def file and the header go
# into the .zip with the programs.
set(PCS2WAV_PYTHON_DIR lib/python3/dist-packages
    CACHE STRING "Where the Python module is installed, below the prefix")

if(WIN32)
  install(TARGETS libpcs2wav
          RUNTIME DESTINATION . COMPONENT window EXCLUDE_FROM_ALL
          ARCHIVE DESTINATION lib COMPONENT window EXCLUDE_FROM_ALL)
  install(FILES ${CMAKE_BINARY_DIR}/capi/pcs2wav.def DESTINATION lib COMPONENT window
          EXCLUDE_FROM_ALL)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/capi/include/pcs2wav DESTINATION include
          COMPONENT window EXCLUDE_FROM_ALL)
  return()
endif()

install(TARGETS libpcs2wav EXPORT pcs2wavTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT lib NAMELINK_COMPONENT dev
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/capi/include/pcs2wav
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)
install(FILES ${CMAKE_BINARY_DIR}/capi/pcs2wav.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)
install(EXPORT pcs2wavTargets NAMESPACE pcs2wav::
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/pcs2wav COMPONENT dev)
install(FILES ${CMAKE_BINARY_DIR}/capi/pcs2wavConfig.cmake
              ${CMAKE_BINARY_DIR}/capi/pcs2wavConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/pcs2wav COMPONENT dev)
install(FILES ${PROJECT_SOURCE_DIR}/docs/library.md ${PROJECT_SOURCE_DIR}/capi/example/pcs2wav_example.c
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/libpcs2wav-dev COMPONENT dev)
if(GZIP)
  set(page ${CMAKE_BINARY_DIR}/man/libpcs2wav.3)
  add_custom_command(
    OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/man/libpcs2wav.3 ${page}
    COMMAND ${GZIP} -9nf ${page}
    DEPENDS ${PROJECT_SOURCE_DIR}/man/libpcs2wav.3
    COMMENT "Compressing the library's manual page"
    VERBATIM)
  add_custom_target(libpcs2wav_man_page ALL DEPENDS ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man3 COMPONENT dev)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/python/pcs2wav/__init__.py
              ${PROJECT_SOURCE_DIR}/python/pcs2wav/_native.py
              ${PROJECT_SOURCE_DIR}/python/pcs2wav/py.typed
        DESTINATION ${PCS2WAV_PYTHON_DIR}/pcs2wav COMPONENT python)

# The symbols file, named as dpkg reads it, and the trigger that has
# ldconfig run once for all libraries installed at a time.
configure_file(${PCS2WAV_PACKAGING_DIR}/libpcs2wav0.symbols ${CMAKE_BINARY_DIR}/deb/lib/symbols
               COPYONLY)
file(WRITE ${CMAKE_BINARY_DIR}/deb/lib/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(PCS2WAV_DEB_VERSION "${PROJECT_VERSION}")

pcs2wav_deb_package(COMPONENT lib NAME libpcs2wav0 SECTION libs SHLIBDEPS
  CONTROL_EXTRA ${CMAKE_BINARY_DIR}/deb/lib/symbols ${CMAKE_BINARY_DIR}/deb/lib/triggers
  SUMMARY "voice archive (.PCS) library: decode, convert and rewrite"
  DESCRIPTION
    "libpcs2wav reads voice archives (.PCS files of named entries whose sounds\n"
    "are coded as 4-bit IMA ADPCM) from a path, from memory or through the\n"
    "caller's own read and seek callbacks. It lists the entries, decodes a\n"
    "sound a piece at a time into 16-bit PCM with exact seeks, gives an\n"
    "entry's WAV file, converts a whole archive as pcs2wav does and writes a\n"
    "copy with new voices as wav2pcs does, with progress events, a stop flag\n"
    "and structured faults.\n"
    "This package holds the shared library.")
pcs2wav_deb_package(COMPONENT dev NAME libpcs2wav-dev SECTION libdevel
  DEPENDS "libpcs2wav0 (= ${PCS2WAV_DEB_VERSION})"
  SUMMARY "voice archive (.PCS) library: development files"
  DESCRIPTION
    "libpcs2wav reads voice archives (.PCS files of named entries whose sounds\n"
    "are coded as 4-bit IMA ADPCM), decodes them to 16-bit PCM, converts them\n"
    "into WAV files and rewrites them with new voices, through a C API with a\n"
    "stable ABI.\n"
    "This package holds the header <pcs2wav/pcs2wav.h>, the link for the\n"
    "linker, the pkg-config file, the CMake package (find_package(pcs2wav)\n"
    "gives the target pcs2wav::pcs2wav), the manual page libpcs2wav(3) and an\n"
    "example program.")
pcs2wav_deb_package(COMPONENT python NAME python3-pcs2wav SECTION python ARCHITECTURE all
  DEPENDS "python3, libpcs2wav0 (>= ${PCS2WAV_DEB_VERSION})"
  RECOMMENDS "python3-numpy"
  SUMMARY "voice archive (.PCS) module for Python 3"
  DESCRIPTION
    "The pcs2wav module reads voice archives (.PCS files of named entries\n"
    "whose sounds are coded as 4-bit IMA ADPCM): an archive is a sequence of\n"
    "entries, indexed by number and by name and chosen by shell-style\n"
    "patterns. A sound reads as a numpy array of 16-bit or float32 samples\n"
    "(array.array without numpy). Whole archives are converted into WAV files\n"
    "and rewritten with new voices, from numpy arrays or WAV files.\n"
    "It is a thin ctypes layer over libpcs2wav.")
