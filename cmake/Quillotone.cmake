# Helpers that every folder's CMakeLists uses. Project libraries compile against the JUCE headers
# with exactly the definitions of the shared-code target, and link that target for the one
# compiled copy of the JUCE modules.

set(QUILLOTONE_JUCE_TARGET Quillotone)

function(quillotone_use_juce target)
    target_include_directories(${target} PRIVATE
        $<TARGET_PROPERTY:${QUILLOTONE_JUCE_TARGET},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE
        $<TARGET_PROPERTY:${QUILLOTONE_JUCE_TARGET},COMPILE_DEFINITIONS>)
endfunction()

# Precompiled headers: the JUCE module headers nearly every source reaches, compiled once for the
# libraries and once for the test programs (gcc takes a header only with the same -fPIC/-fPIE), and
# reused by every other target with the same flags.
option(QUILLOTONE_PRECOMPILED_HEADERS "Precompile the JUCE (and GoogleTest) headers" ON)
option(QUILLOTONE_TEST_FULL_DEBUG_INFO "Full debug information in test programs and benchmarks too" OFF)
set(QUILLOTONE_TEST_DEBUG_FLAGS "")
if(NOT QUILLOTONE_TEST_FULL_DEBUG_INFO)
    set(QUILLOTONE_TEST_DEBUG_FLAGS $<$<CONFIG:RelWithDebInfo>:-g1>)
endif()
set(QUILLOTONE_PCH_HEADERS
    <juce_core/juce_core.h>
    <juce_events/juce_events.h>
    <juce_data_structures/juce_data_structures.h>
    <juce_graphics/juce_graphics.h>
    <juce_gui_basics/juce_gui_basics.h>
    <juce_audio_basics/juce_audio_basics.h>
    <juce_audio_formats/juce_audio_formats.h>
    <juce_audio_processors/juce_audio_processors.h>)

# gcc takes a precompiled header only where the same macros are defined: SDL2's flags define
# _REENTRANT in everything that links the services library, so every target defines it (it changes
# nothing in glibc) and one set of headers serves them all.
if(QUILLOTONE_PRECOMPILED_HEADERS)
    add_compile_definitions(_REENTRANT)
endif()

function(quillotone_make_pch_donors)
    if(NOT QUILLOTONE_PRECOMPILED_HEADERS)
        return()
    endif()
    add_library(quillotone_pch_library STATIC ${PROJECT_SOURCE_DIR}/cmake/pch/Library.cpp)
    quillotone_use_juce(quillotone_pch_library)
    quillotone_warnings(quillotone_pch_library)
    target_precompile_headers(quillotone_pch_library PRIVATE ${QUILLOTONE_PCH_HEADERS})

    add_executable(quillotone_pch_tests ${PROJECT_SOURCE_DIR}/cmake/pch/TestProgram.cpp)
    quillotone_use_juce(quillotone_pch_tests)
    quillotone_warnings(quillotone_pch_tests)
    target_compile_options(quillotone_pch_tests PRIVATE ${QUILLOTONE_TEST_DEBUG_FLAGS})
    target_include_directories(quillotone_pch_tests PRIVATE $<TARGET_PROPERTY:GTest::gtest,INTERFACE_INCLUDE_DIRECTORIES>)
    target_precompile_headers(quillotone_pch_tests PRIVATE ${QUILLOTONE_PCH_HEADERS} <gtest/gtest.h>)
    # The headers' inline code needs the framework at the link, as any test program's does.
    target_link_libraries(quillotone_pch_tests PRIVATE GTest::gtest ${QUILLOTONE_JUCE_TARGET} quillotone_system_libs)
endfunction()

# Uses a donor's precompiled headers. A source that sets a JUCE option before including JUCE (a
# "#define JUCE_..." line) must see the headers itself, so it keeps to its own includes.
function(quillotone_reuse_pch target donor)
    if(NOT QUILLOTONE_PRECOMPILED_HEADERS)
        return()
    endif()
    target_precompile_headers(${target} REUSE_FROM ${donor})
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
        if(NOT IS_ABSOLUTE ${source})
            set(source ${source_dir}/${source})
        endif()
        if(source MATCHES "\\.(cpp|cc|cxx)$" AND EXISTS ${source})
            file(STRINGS ${source} juce_options REGEX "^[ \t]*#[ \t]*define[ \t]+JUCE_" LIMIT_COUNT 1)
            if(juce_options)
                set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
            endif()
        endif()
    endforeach()
endfunction()

function(quillotone_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()

# quillotone_add_library(<group> SOURCES ... [DEPS <group> ...] [LIBS <cmake targets> ...])
function(quillotone_add_library group)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LIBS" ${ARGN})
    set(target quillotone_${group})
    add_library(${target} STATIC ${ARG_SOURCES})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    quillotone_use_juce(${target})
    quillotone_warnings(${target})
    foreach(dep IN LISTS ARG_DEPS)
        target_link_libraries(${target} PUBLIC quillotone_${dep})
    endforeach()
    target_link_libraries(${target} PUBLIC ${ARG_LIBS} ${QUILLOTONE_JUCE_TARGET} quillotone_system_libs)
    quillotone_reuse_pch(${target} quillotone_pch_library)
endfunction()

# Variables set for every test process as CTest starts it (NAME=value entries), for example a
# sanitizer's options; what a test process sets for itself and its children is in
# tests/support/TestEnvironment.cpp (useProcessEnvironment).
set(QUILLOTONE_TEST_ENVIRONMENT "" CACHE STRING "NAME=value entries (;-separated) set for every test process")

# quillotone_add_test(<name> SOURCES ... [DEPS <group> ...] [LIBS ...] [LABELS ...] [GUI] [WINDOWS]
#                     [THREAD_TESTS <regex> ...] [JACK_TESTS <regex> ...])
# LABELS "concurrency" marks a program that `make test-tsan` runs under ThreadSanitizer;
# THREAD_TESTS marks only the tests whose names match (Suite.Name), for a program where a few tests
# start a thread beside the audio path and the rest do not.
# JACK_TESTS marks the tests that start a JACK server of their own (Suite.Name): they run one at a
# time. JACK allows eight servers a user on the whole machine, and a client's notification socket is
# named after the client alone, so two programs opening "JuceJackDummy" on two servers at once take
# each other's socket and one of them never connects.
# WINDOWS: the program opens windows, reads the screen or sends XTest input; each of its processes
# gets an X server of its own (tests/support/TestDisplay.h), so such programs run side by side.
# Builds <name>_tests with the shared test main and registers its tests with CTest.
function(quillotone_add_test name)
    cmake_parse_arguments(ARG "GUI;WINDOWS" "" "SOURCES;DEPS;LIBS;LABELS;THREAD_TESTS;JACK_TESTS" ${ARGN})
    set(target ${name}_tests)
    add_executable(${target} ${ARG_SOURCES})
    quillotone_use_juce(${target})
    quillotone_warnings(${target})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
    foreach(dep IN LISTS ARG_DEPS)
        target_link_libraries(${target} PRIVATE quillotone_${dep})
    endforeach()
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} quillotone_testmain
        GTest::gtest GTest::gmock ${QUILLOTONE_JUCE_TARGET} quillotone_system_libs)
    set(labels unit ${ARG_LABELS})
    if(ARG_GUI OR ARG_WINDOWS)
        set(labels gui ${ARG_LABELS})
    endif()
    quillotone_reuse_pch(${target} quillotone_pch_tests)
    if(ARG_WINDOWS)
        target_link_libraries(${target} PRIVATE quillotone_own_display)
        list(APPEND labels windows)
    endif()
    quillotone_timeout(test_timeout 600)
    quillotone_timeout(discovery_timeout 60)
    gtest_discover_tests(${target}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT ${discovery_timeout}
        PROPERTIES TIMEOUT ${test_timeout})
    # A label list does not survive gtest_discover_tests' PROPERTIES (it arrives split into separate
    # words), so the labels are set by a script that CTest runs after the discovered tests are known.
    set(labels_script ${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake)
    # The patterns go in as a bracket argument, so their backslashes reach the regex untouched.
    set(thread_match "")
    if(ARG_THREAD_TESTS)
        list(JOIN ARG_THREAD_TESTS "|" thread_regex)
        set(thread_match "    if(t MATCHES [=[^(${thread_regex})$]=])\n        list(APPEND labels concurrency)\n    endif()\n")
    endif()
    set(jack_match "")
    if(ARG_JACK_TESTS)
        list(JOIN ARG_JACK_TESTS "|" jack_regex)
        set(jack_match "    if(t MATCHES [=[^(${jack_regex})$]=])\n        set_tests_properties(\"\${t}\" PROPERTIES RESOURCE_LOCK jack_server)\n    endif()\n")
    endif()
    set(environment_line "")
    if(QUILLOTONE_TEST_ENVIRONMENT)
        set(environment_line "    set_tests_properties(\"\${t}\" PROPERTIES ENVIRONMENT \"${QUILLOTONE_TEST_ENVIRONMENT}\")\n")
    endif()
    file(WRITE ${labels_script}
        "foreach(t IN LISTS ${target}_TESTS)\n"
        "    set(labels \"${labels};${name}\")\n"
        "${thread_match}"
        "    set_tests_properties(\"\${t}\" PROPERTIES LABELS \"\${labels}\")\n"
        "${jack_match}"
        "${environment_line}"
        "endforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_script})
    # `make test-tsan` builds only the programs that hold concurrency tests: the whole sanitizer
    # build does not fit on a shared disk, and the other programs' tests do not run there.
    if(ARG_THREAD_TESTS OR "concurrency" IN_LIST ARG_LABELS)
        if(NOT TARGET concurrency_tests)
            add_custom_target(concurrency_tests)
        endif()
        add_dependencies(concurrency_tests ${target})
    endif()
endfunction()

# quillotone_add_benchmark(<name> SOURCES ... [DEPS <group> ...] [LIBS ...])
function(quillotone_add_benchmark name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LIBS" ${ARGN})
    if(NOT QUILLOTONE_BUILD_BENCH)
        return()
    endif()
    set(target bench_${name})
    add_executable(${target} ${ARG_SOURCES})
    quillotone_use_juce(${target})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src)
    foreach(dep IN LISTS ARG_DEPS)
        target_link_libraries(${target} PRIVATE quillotone_${dep})
    endforeach()
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} benchmark::benchmark
        ${QUILLOTONE_JUCE_TARGET} quillotone_system_libs)
endfunction()

# Every src/<group>, tests/<group> and bench folder with a CMakeLists.txt joins the build;
# the libraries first, so the tests can name them.
function(quillotone_add_all_subdirectories)
    file(GLOB src_lists RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/src/*/CMakeLists.txt)
    list(SORT src_lists)
    foreach(f IN LISTS src_lists)
        get_filename_component(dir ${f} DIRECTORY)
        if(NOT dir STREQUAL "src/app")
            add_subdirectory(${dir})
        endif()
    endforeach()
    # Test programs and benchmarks keep line tables only (file and line in every backtrace and
    # report, no local variables): their objects are a third of the size, compile a fifth faster and
    # link faster, and they are over half of a build. The libraries keep full debug information.
    add_compile_options(${QUILLOTONE_TEST_DEBUG_FLAGS})
    add_subdirectory(tests/support)
    file(GLOB test_lists RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests/*/CMakeLists.txt)
    list(SORT test_lists)
    foreach(f IN LISTS test_lists)
        get_filename_component(dir ${f} DIRECTORY)
        if(NOT dir STREQUAL "tests/support")
            add_subdirectory(${dir})
        endif()
    endforeach()
    if(QUILLOTONE_BUILD_BENCH AND EXISTS ${PROJECT_SOURCE_DIR}/bench/CMakeLists.txt)
        find_package(benchmark REQUIRED)
        add_subdirectory(bench)
    endif()
    # The program targets link the libraries that exist by now.
    quillotone_link_programs()
endfunction()

# The donors exist before the first library (src/app's) is made.
quillotone_make_pch_donors()
