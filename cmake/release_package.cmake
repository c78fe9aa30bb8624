# The release archive of one width, made by `cmake --build ... --target package`:
# Sort-<version>-win32.zip or Sort-<version>-x64.zip, holding the folder Sort/ with Sort.dll, a
# README.txt and the licence, written into SORT_RELEASE_DIR with a SHA256SUMS file beside it.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(SORT_PACKAGE_SUFFIX win32)
  set(SORT_PACKAGE_BITS 32-bit)
  set(SORT_OTHER_PACKAGE_SUFFIX x64)
  set(SORT_OTHER_PACKAGE_BITS 64-bit)
else()
  set(SORT_PACKAGE_SUFFIX x64)
  set(SORT_PACKAGE_BITS 64-bit)
  set(SORT_OTHER_PACKAGE_SUFFIX win32)
  set(SORT_OTHER_PACKAGE_BITS 32-bit)
endif()
set(SORT_RELEASE_DIR ${PROJECT_BINARY_DIR} CACHE PATH
    "Where the release archives and their SHA256SUMS file are written")

# Line ends as Windows' own editors expect them.
configure_file(cmake/README.txt.in README.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(LICENSE LICENSE.txt @ONLY NEWLINE_STYLE CRLF)

# The file itself: an install of the target would bring its import library along.
install(PROGRAMS $<TARGET_FILE:sort_plugin> DESTINATION Sort COMPONENT release)
install(FILES ${PROJECT_BINARY_DIR}/README.txt ${PROJECT_BINARY_DIR}/LICENSE.txt DESTINATION .
        COMPONENT release)

set(CPACK_GENERATOR ZIP)
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_PACKAGE_NAME Sort)
set(CPACK_PACKAGE_FILE_NAME Sort-${PROJECT_VERSION}-${SORT_PACKAGE_SUFFIX})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
# Only what a user installs: no other rule of the build (a test program's, a library's) slips in.
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};Sort;release;/")
set(CPACK_OUTPUT_FILE_PREFIX ${SORT_RELEASE_DIR})
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/reproducible_archive.cmake)
set(CPACK_SORT_SOURCE_DIR ${PROJECT_SOURCE_DIR})
include(CPack)
