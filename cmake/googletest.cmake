# GoogleTest for the cross builds, which have no system copy: compiled from Debian's sources,
# unoptimised, and declared before every folder, so that its one large file, which every test
# program waits for, is compiled first, beside the libraries.
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
target_compile_options(gtest PRIVATE -O0 -g0)
