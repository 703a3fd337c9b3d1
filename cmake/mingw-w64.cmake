# Cross-builds the programs for 64-bit Windows with Debian's MinGW-w64 (the posix thread model).
#
#   bash scripts/windows-deps.sh      # libpng, giflib, musl's sin/cos -> ~/.cache/orbelins-egg
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
#       -DEGG_PLATFORM=win32
#
# What a project file can rely on:
#   WIN32 and MINGW are true; CMAKE_CROSSCOMPILING_EMULATOR is wine, so a test may run a built
#     .exe through it (with output to files: Wine's services inherit it).
#   find_package(PNG), find_package(ZLIB) and find_package(GIF) find the static libraries of
#     EGG_WINDOWS_DEPS (default: the prefix in the user's cache folder, as windows-deps.sh
#     builds it) and
#     Debian's zlib for MinGW.
#   Every program is linked statically (C and C++ runtimes, winpthread, libssp for
#     _FORTIFY_SOURCE): an .exe imports only DLLs of Windows itself.
#   sin, cos and sincos come from musl (libmusl-trig.a in EGG_WINDOWS_DEPS), ahead of MinGW's
#     own, whose x87 fsin is far off glibc's for large arguments.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(egg_mingw_host x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${egg_mingw_host}-gcc-posix)
set(CMAKE_CXX_COMPILER ${egg_mingw_host}-g++-posix)
set(CMAKE_RC_COMPILER ${egg_mingw_host}-windres)
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

if(DEFINED ENV{XDG_CACHE_HOME})
    set(egg_user_cache "$ENV{XDG_CACHE_HOME}")
else()
    set(egg_user_cache "$ENV{HOME}/.cache")
endif()
file(SHA256 "${CMAKE_CURRENT_LIST_DIR}/../scripts/windows-deps.sh" egg_windows_recipe)
string(SUBSTRING "${egg_windows_recipe}" 0 16 egg_windows_recipe)
set(EGG_WINDOWS_DEPS "${egg_user_cache}/orbelins-egg/windows-deps-${egg_windows_recipe}/prefix"
    CACHE PATH "The prefix scripts/windows-deps.sh built the Windows libraries into")
get_filename_component(EGG_WINDOWS_DEPS "${EGG_WINDOWS_DEPS}" ABSOLUTE)

set(CMAKE_FIND_ROOT_PATH "${EGG_WINDOWS_DEPS}" /usr/${egg_mingw_host})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Static archives only, so that nothing links against a DLL by accident.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# Standard libraries come after every target's own, and before the compiler's runtime (libssp
# holds MinGW's checked buffer functions, which _FORTIFY_SOURCE calls). The
# Windows platform files set them unless the cache holds them already: so it does, with
# their usual list after musl's sin and cos, forced so that a build folder made before takes
# a change of this list.
foreach(lang C CXX)
    set(CMAKE_${lang}_STANDARD_LIBRARIES
        "\"${EGG_WINDOWS_DEPS}/lib/libmusl-trig.a\" -lssp -lkernel32 -luser32 -lgdi32 -lwinspool -lshell32 -lole32 -loleaut32 -luuid -lcomdlg32 -ladvapi32"
        CACHE STRING "Libraries every program links, after its own" FORCE)
endforeach()
# The Windows platform files put .dll.a first again: FindZLIB has its own switch.
set(ZLIB_USE_STATIC_LIBS ON)
