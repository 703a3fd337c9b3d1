# The engine's tests built for WebAssembly and run under node: the core suite over this
# form's instruction sets (the SIMD128 kernels against the formulas, cell by cell) and
# thread counts.
set(egg_node node --no-experimental-fetch)  # this Emscripten loads its .wasm with fs, not fetch

file(GLOB egg_core_test_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/core/*_test.cpp)
add_executable(core_tests_wasm ${egg_core_test_sources})
target_include_directories(core_tests_wasm PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(core_tests_wasm PRIVATE egg_core GTest::gtest_main)
target_link_options(core_tests_wasm PRIVATE ${egg_node_program_link})
set(egg_core_test_filter "*")
if(NOT EGG_WASM_THREADS)
    # Without threads a pipeline has no helpers: these two wait for what a helper does.
    set(egg_core_test_filter
        "-ChunkPipeline.AFailingHelperEndsThePhaseWithItsException:ChunkPipeline.TicksOnTheCallingThreadAfterItsWorkAndWhileTheHelpersFinish")
endif()
add_test(NAME core_tests_wasm
    COMMAND ${egg_node} $<TARGET_FILE:core_tests_wasm> --gtest_filter=${egg_core_test_filter})
