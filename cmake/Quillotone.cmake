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
endfunction()

# quillotone_add_test(<name> SOURCES ... [DEPS <group> ...] [LIBS ...] [LABELS ...] [GUI]
#                     [THREAD_TESTS <regex> ...])
# LABELS "concurrency" marks a program that `make test-tsan` runs under ThreadSanitizer;
# THREAD_TESTS marks only the tests whose names match (Suite.Name), for a program where a few tests
# start a thread beside the audio path and the rest do not.
# Builds <name>_tests with the shared test main and registers its tests with CTest.
function(quillotone_add_test name)
    cmake_parse_arguments(ARG "GUI" "" "SOURCES;DEPS;LIBS;LABELS;THREAD_TESTS" ${ARGN})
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
    if(ARG_GUI)
        set(labels gui ${ARG_LABELS})
    endif()
    gtest_discover_tests(${target}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT 600)
    # A label list does not survive gtest_discover_tests' PROPERTIES (it arrives split into separate
    # words), so the labels are set by a script that CTest runs after the discovered tests are known.
    set(labels_script ${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake)
    # The patterns go in as a bracket argument, so their backslashes reach the regex untouched.
    set(thread_match "")
    if(ARG_THREAD_TESTS)
        list(JOIN ARG_THREAD_TESTS "|" thread_regex)
        set(thread_match "    if(t MATCHES [=[^(${thread_regex})$]=])\n        list(APPEND labels concurrency)\n    endif()\n")
    endif()
    file(WRITE ${labels_script}
        "foreach(t IN LISTS ${target}_TESTS)\n"
        "    set(labels \"${labels};${name}\")\n"
        "${thread_match}"
        "    set_tests_properties(\"\${t}\" PROPERTIES LABELS \"\${labels}\")\n"
        "endforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_script})
endfunction()

# XTest drives the one pointer and keyboard of the test display and the screen is read back: test
# programs that do so run alone, so neither another window nor a loaded machine gets in the way.
function(quillotone_lock_x11_input target)
    set(lock_script ${CMAKE_CURRENT_BINARY_DIR}/${target}_x11_lock.cmake)
    file(WRITE ${lock_script}
        "foreach(t IN LISTS ${target}_TESTS)\n"
        "    set_tests_properties(\"\${t}\" PROPERTIES RUN_SERIAL TRUE)\n"
        "endforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${lock_script})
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
