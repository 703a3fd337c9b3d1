# How the project's tests are declared: GoogleTest suites discovered into CTest.
include_guard(GLOBAL)

find_package(GTest REQUIRED)
include(GoogleTest)

# egg_add_gtest(name SOURCES files... LIBRARIES libraries... [OFFSCREEN] [TIMEOUT seconds]
#               [RESOURCE_LOCK name])
# A test binary whose tests CTest runs one by one, a parameterised one named by its case as its
# name generator gives it (never by the printed value). OFFSCREEN puts Qt on its offscreen platform.
function(egg_add_gtest name)
    cmake_parse_arguments(arg "OFFSCREEN" "TIMEOUT;RESOURCE_LOCK" "SOURCES;LIBRARIES" ${ARGN})
    add_executable(${name} ${arg_SOURCES})
    target_link_libraries(${name} PRIVATE ${arg_LIBRARIES})
    set(properties "")
    if(arg_OFFSCREEN)
        list(APPEND properties ENVIRONMENT QT_QPA_PLATFORM=offscreen)
    endif()
    if(arg_TIMEOUT)
        list(APPEND properties TIMEOUT ${arg_TIMEOUT})
    endif()
    # Tests that share something of the machine's, such as users they make, take turns.
    if(arg_RESOURCE_LOCK)
        list(APPEND properties RESOURCE_LOCK ${arg_RESOURCE_LOCK})
    endif()
    if(properties)
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES ${properties})
    else()
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)
    endif()
endfunction()
