# Fuzzers need clang's libFuzzer: each is built with its own compiler and sanitizers, apart from
# the main build, and each test run fuzzes for a bounded time.
#
# egg_add_fuzzer(NAME SOURCES files... [HEADERS files...] [FLAGS flags...] [LIBRARIES libs...]
#                [ARGS fuzzer arguments...])
find_program(EGG_CLANGXX NAMES clang++ clang++-19 clang++-18 clang++-17 clang++-16 clang++-15
                               clang++-14)

function(egg_add_fuzzer name)
    cmake_parse_arguments(FUZZ "" "" "SOURCES;HEADERS;FLAGS;LIBRARIES;ARGS" ${ARGN})
    if(NOT EGG_CLANGXX)
        message(WARNING "clang++ not found: the fuzzer ${name} cannot be built "
                        "(scripts/install-deps.sh installs clang)")
        add_test(NAME ${name}
                 COMMAND ${CMAKE_COMMAND} -E echo "clang++ missing: run scripts/install-deps.sh")
        set_tests_properties(${name} PROPERTIES WILL_FAIL TRUE)
        return()
    endif()
    set(fuzzer ${CMAKE_BINARY_DIR}/bin/${name})
    set(flags -std=c++20 -O1 -g -fsanitize=fuzzer ${EGG_ADDRESS_SANITIZER_FLAGS} -ffp-contract=off
        -Wall -Wextra -Wpedantic ${FUZZ_FLAGS})
    if(EGG_WERROR)
        list(APPEND flags -Werror)
    endif()
    add_custom_command(
        OUTPUT ${fuzzer}
        COMMAND ${EGG_CLANGXX} ${flags} -I${CMAKE_SOURCE_DIR} ${FUZZ_SOURCES} ${FUZZ_LIBRARIES}
                -o ${fuzzer}
        DEPENDS ${FUZZ_SOURCES} ${FUZZ_HEADERS}
        COMMENT "Building the fuzzer ${name} with ${EGG_CLANGXX}"
        VERBATIM)
    add_custom_target(${name} ALL DEPENDS ${fuzzer})
    set(dir ${CMAKE_CURRENT_BINARY_DIR}/${name})
    file(MAKE_DIRECTORY ${dir})
    add_test(NAME ${name}
             COMMAND ${fuzzer} -max_total_time=30 -rss_limit_mb=2048 -artifact_prefix=${dir}/
                     -print_final_stats=1 ${FUZZ_ARGS}
             WORKING_DIRECTORY ${dir})
    set_tests_properties(${name} PROPERTIES TIMEOUT 120)
endfunction()
