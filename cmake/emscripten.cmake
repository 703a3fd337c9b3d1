# The WebAssembly build, included by the top-level CMakeLists under Emscripten's toolchain
# (emcmake). One build makes one form of the module: with or without SIMD128, and with or
# without threads; `make web` configures one build folder for each.
option(EGG_WASM_SIMD "Build the SIMD128 kernels (the module then needs a browser with SIMD)" OFF)
option(EGG_WASM_THREADS "Compute on threads (the module then needs SharedArrayBuffer)" OFF)
set(EGG_WEB_DEPS "" CACHE PATH "The prefix scripts/web-deps.sh built zlib, libpng and giflib into")

# The kernels combine tests of bools with & on purpose, so that their loops have no branch.
add_compile_options(-Wno-bitwise-instead-of-logical)

if(EGG_WASM_SIMD)
    # Only the kernels that pick their instruction set take SIMD128; the rest stays plain.
    add_compile_definitions(EGG_WASM_SIMD128)
endif()
if(EGG_WASM_THREADS)
    add_compile_options(-pthread)
    # JavaScript reads the memory only to copy a picture out, so that its growing costs
    # nothing that matters.
    add_link_options(-pthread -Wno-pthreads-mem-growth)
endif()
# C++ exceptions, so that a failure such as running out of memory unwinds as it does natively
# instead of aborting the module. (This Emscripten's WebAssembly exceptions mistake the type
# of what is thrown in a threaded module, so they are the JavaScript kind.)
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# Memory grows as the picture needs it, up to what 32-bit addresses reach.
add_link_options(-sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=4GB)

# zlib, libpng and giflib, built for WebAssembly by scripts/web-deps.sh.
if(NOT EGG_WEB_DEPS)
    message(FATAL_ERROR "EGG_WEB_DEPS must name the prefix of scripts/web-deps.sh")
endif()
foreach(dep IN ITEMS ZLIB:z PNG:png GIF:gif)
    string(REPLACE ":" ";" parts ${dep})
    list(GET parts 0 package)
    list(GET parts 1 file)
    add_library(${package}::${package} STATIC IMPORTED)
    set_target_properties(${package}::${package} PROPERTIES
        IMPORTED_LOCATION ${EGG_WEB_DEPS}/lib/lib${file}.a
        INTERFACE_INCLUDE_DIRECTORIES ${EGG_WEB_DEPS}/include)
endforeach()
target_link_libraries(PNG::PNG INTERFACE ZLIB::ZLIB)

# Programs that node runs, tests and benchmarks: they end when main returns and use the real
# files; with threads, main runs on a thread of its own, so that the threads it starts can
# start meanwhile (a thread starts only once the thread that made it yields).
set(egg_node_program_link -sEXIT_RUNTIME=1 -sNODERAWFS=1)
if(EGG_WASM_THREADS)
    list(APPEND egg_node_program_link -sPROXY_TO_PTHREAD=1)
endif()

