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
    set_property(GLOBAL APPEND PROPERTY QUILLOTONE_LIBRARY_TARGETS ${target})
    set_property(TARGET ${target} PROPERTY JOB_POOL_COMPILE quillotone_library_compile)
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
# named after the client alone, so two programs opening clients of one name on two servers at once
# take each other's socket and one of them never connects. The program's and the tests' own clients
# take names of their test process (tests/support/JackServer.h); jack_lsp's client does not.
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
    set_property(GLOBAL APPEND PROPERTY QUILLOTONE_TEST_TARGETS ${target})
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
        # One at a time, they are the longest chain of the suite: a high cost starts them first,
        # also in a fresh build folder where CTest has no times of its own yet.
        set(jack_match "    if(t MATCHES [=[^(${jack_regex})$]=])\n        set_tests_properties(\"\${t}\" PROPERTIES RESOURCE_LOCK jack_server COST 10000)\n    endif()\n")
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

# quillotone_label_tests(<test target> <label> ...): labels every test that gtest_discover_tests
# finds in a program made without quillotone_add_test (its PROPERTIES cannot carry a list). The
# program's own name (without _tests) belongs among them, so `ctest -L '^<name>$'` finds its tests.
function(quillotone_label_tests target)
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake)
    file(WRITE ${script} "foreach(t IN LISTS ${target}_TESTS)\n"
                         "    set_tests_properties(\"\${t}\" PROPERTIES LABELS \"${ARGN}\")\n"
                         "endforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

# Unity builds: a source spends most of its compile on the project and framework headers it shares
# with its neighbours and on their inline code, so up to QUILLOTONE_UNITY_BATCH sources of one test
# program or library are compiled as one unit (about a third of the time for ten). The units name
# their sources relative to the tree, so worktrees and clones share ccache entries. A source with
# compile settings of its own, one that sets a JUCE option before including JUCE, or one that
# includes an X11 header is compiled alone. Sources of one unit share anonymous namespaces: helpers
# of the same name in two files keep them in separate units. 1 compiles every source alone.
set(QUILLOTONE_UNITY_BATCH 10 CACHE STRING "Sources compiled together as one unit (1: each alone)")
# Sources that clash with another of their target in a way the name scan cannot see, compiled alone
# until one of the two is renamed (paths from the top folder, one a line).
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/TestsCompiledAlone.txt QUILLOTONE_TESTS_COMPILED_ALONE REGEX "^[^#]")
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/LibrariesCompiledAlone.txt QUILLOTONE_LIBRARIES_COMPILED_ALONE REGEX "^[^#]")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_LIST_DIR}/TestsCompiledAlone.txt ${CMAKE_CURRENT_LIST_DIR}/LibrariesCompiledAlone.txt)

# The names a source defines at file scope: its helper functions, types and constants at the top
# level or in a namespace (the house style indents a namespace's contents by four spaces or not at
# all, and the body of a function or type by four more than its opening line). Two sources of one
# unit must not share one: the second would not compile, or worse, its calls could silently take
# the other's overload. <directives> gets the namespaces of its using-directives at file scope, and
# <defines> is set when it defines a macro: both reach the sources after it in a unit.
function(quillotone_file_scope_names path out directives defines)
    set(names "")
    set(used "")
    set(defining FALSE)
    # opener_<n>: whether the last opening line at indent level n (four spaces a level) was a
    # namespace; a line is at file scope when every level above it is one.
    set(opener_0 FALSE)
    set(opener_1 FALSE)
    set(opener_2 FALSE)
    set(continued FALSE)
    file(STRINGS ${path} lines REGEX "^(    |        |            )?[^ \t/]")
    foreach(line IN LISTS lines)
        if(line MATCHES "^ *#")
            if(line MATCHES "^ *# *define ")
                set(defining TRUE)
            endif()
            continue()
        endif()
        if(line MATCHES "^            ")
            set(level 3)
        elseif(line MATCHES "^        ")
            set(level 2)
        elseif(line MATCHES "^    ")
            set(level 1)
        else()
            set(level 0)
        endif()
        set(scope TRUE)
        if(level GREATER 0)
            math(EXPR above "${level} - 1")
            foreach(n RANGE 0 ${above})
                if(NOT opener_${n})
                    set(scope FALSE)
                endif()
            endforeach()
        endif()
        if(line MATCHES "^ *[{]")
            continue()
        elseif(line MATCHES "^ *[}]")
            set(opener_${level} FALSE)
            continue()
        elseif(line MATCHES "^ *namespace")
            set(opener_${level} TRUE)
            continue()
        endif()
        set(opener_${level} FALSE)
        if(NOT scope AND NOT continued)
            continue()
        endif()
        # A declaration of several names, maybe over several lines: each after a comma.
        if(line MATCHES ",$" AND (scope OR continued))
            set(continued TRUE)
        else()
            set(continued FALSE)
        endif()
        string(REGEX MATCHALL ", *[A-Za-z_][A-Za-z0-9_]* *[({=]" others "${line}")
        foreach(other IN LISTS others)
            string(REGEX REPLACE "^, *([A-Za-z_][A-Za-z0-9_]*).*" "\\1" other "${other}")
            list(APPEND names ${other})
        endforeach()
        if(NOT scope)
            if(line MATCHES "^ *([A-Za-z_][A-Za-z0-9_]*) *[({=]")
                list(APPEND names ${CMAKE_MATCH_1})
            endif()
            continue()
        endif()
        if(line MATCHES "^ *using +namespace +([A-Za-z0-9_:]+)")
            list(APPEND used ${CMAKE_MATCH_1})
            continue()
        endif()
        if(line MATCHES "^ *(if|else|for|while|switch|return|case|do|delete|throw|goto|public|private|protected)[ :(]")
            continue()
        endif()
        set(name "")
        if(line MATCHES "^ *(struct|class|union|enum) +[A-Za-z_][A-Za-z0-9_:]* *;$")
            # A forward declaration: the type is defined elsewhere, once.
        elseif(line MATCHES "^ *(template *<.*> *)?(struct|class|union|enum|enum class|enum struct|typedef) +([A-Za-z_][A-Za-z0-9_]*)")
            set(name ${CMAKE_MATCH_3})
        elseif(line MATCHES "^ *(template *<.*> *)?using +([A-Za-z_][A-Za-z0-9_]*) *=")
            set(name ${CMAKE_MATCH_2})
        elseif(line MATCHES "^ *using +[A-Za-z_][A-Za-z0-9_:]*::([A-Za-z_][A-Za-z0-9_]*) *;")
            # A using-declaration brings the name into the file's scope.
            set(name ${CMAKE_MATCH_1})
        elseif(line MATCHES "^ *(static +|inline +)*(constexpr|const) +[^=(;]*[ *&]([A-Za-z_][A-Za-z0-9_]*) *(=|\\{|\\[)")
            set(name ${CMAKE_MATCH_3})
        elseif(line MATCHES "^ *[A-Za-z_][A-Za-z0-9_:<>, *&]*[ *&]([A-Za-z_][A-Za-z0-9_]*) ?\\(")
            set(name ${CMAKE_MATCH_1})
        endif()
        if(NOT name STREQUAL "" AND NOT name MATCHES "^(operator|TEST|TEST_F|TEST_P)$")
            list(APPEND names ${name})
        endif()
    endforeach()
    list(REMOVE_DUPLICATES names)
    set(${out} ${names} PARENT_SCOPE)
    set(${directives} ${used} PARENT_SCOPE)
    set(${defines} ${defining} PARENT_SCOPE)
endfunction()

# Replaces the sources of <target> by its units; <alone_list> names the sources kept out of them.
# STRICT (the libraries): the sources of a unit all have the same using-directives, and a source
# that defines a macro is its unit's last, so that no source sees a directive or macro it does not
# see alone, nor brings one in that the names before it did not expect.
function(quillotone_unify_sources target alone_list heading)
    cmake_parse_arguments(ARG "STRICT" "" "" ${ARGN})
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    get_target_property(binary_dir ${target} BINARY_DIR)
    set(kept "")
    set(count 0)
    foreach(source IN LISTS sources)
        set(path ${source})
        if(NOT IS_ABSOLUTE ${path})
            set(path ${source_dir}/${path})
        endif()
        set(alone TRUE)
        if(path MATCHES "\\.(cpp|cc|cxx)$" AND EXISTS ${path})
            file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${path})
            set(alone FALSE)
            if(relative MATCHES "^\\.\\." OR relative IN_LIST ${alone_list})
                set(alone TRUE)
            endif()
            foreach(property COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FLAGS INCLUDE_DIRECTORIES
                             SKIP_PRECOMPILE_HEADERS HEADER_FILE_ONLY GENERATED)
                get_source_file_property(value ${path} TARGET_DIRECTORY ${target} ${property})
                if(value)
                    set(alone TRUE)
                endif()
            endforeach()
            if(NOT alone)
                # Xlib's macros (None, Bool, Status...) would break the sources after it in a unit.
                file(STRINGS ${path} own_setup REGEX "^[ \t]*#[ \t]*(define[ \t]+JUCE_|include[ \t]*<X11/)" LIMIT_COUNT 1)
                if(own_setup)
                    set(alone TRUE)
                endif()
            endif()
        endif()
        if(alone)
            list(APPEND kept ${source})
            continue()
        endif()
        # The first open unit with room and no name of this source's takes it, else a new one.
        quillotone_file_scope_names(${path} names directives defines)
        list(SORT directives)
        list(REMOVE_DUPLICATES directives)
        set(chosen -1)
        if(count GREATER 0)
            math(EXPR last "${count} - 1")
            foreach(unit RANGE 0 ${last})
                if(unit_${unit}_size LESS QUILLOTONE_UNITY_BATCH AND NOT unit_${unit}_closed)
                    set(clash FALSE)
                    if(ARG_STRICT AND NOT "${directives}" STREQUAL "${unit_${unit}_directives}")
                        set(clash TRUE)
                    endif()
                    foreach(name IN LISTS names)
                        if(name IN_LIST unit_${unit}_names)
                            set(clash TRUE)
                            break()
                        endif()
                    endforeach()
                    if(NOT clash)
                        set(chosen ${unit})
                        break()
                    endif()
                endif()
            endforeach()
        endif()
        if(chosen EQUAL -1)
            set(chosen ${count})
            math(EXPR count "${count} + 1")
            set(unit_${chosen}_text "")
            set(unit_${chosen}_size 0)
            set(unit_${chosen}_names "")
            set(unit_${chosen}_closed FALSE)
            set(unit_${chosen}_directives "")
            set(unit_${chosen}_first ${source})
        endif()
        string(APPEND unit_${chosen}_text "#include \"${relative}\"\n")
        math(EXPR unit_${chosen}_size "${unit_${chosen}_size} + 1")
        list(APPEND unit_${chosen}_names ${names})
        if(ARG_STRICT)
            set(unit_${chosen}_directives "${directives}")
            if(defines)
                set(unit_${chosen}_closed TRUE)
            endif()
        endif()
    endforeach()
    # Units left from a configure with more of them would only mislead.
    file(GLOB stale ${binary_dir}/${target}_unity/unit_*.cpp)
    if(count GREATER 0)
        math(EXPR last "${count} - 1")
        foreach(unit RANGE 0 ${last})
            if(unit_${unit}_size EQUAL 1)
                # A unit of one is the source itself.
                list(APPEND kept ${unit_${unit}_first})
                continue()
            endif()
            set(file ${binary_dir}/${target}_unity/unit_${unit}.cpp)
            list(REMOVE_ITEM stale ${file})
            # Written only when it changes, so that a new configure compiles nothing again.
            file(CONFIGURE OUTPUT ${file} CONTENT "// ${heading}\n${unit_${unit}_text}" @ONLY)
            list(APPEND kept ${file})
            # gcc warns of a type in an anonymous namespace of an included file used by another
            # type, which a unit makes of every such helper and test fixture.
            set_source_files_properties(${file} TARGET_DIRECTORY ${target} PROPERTIES
                INCLUDE_DIRECTORIES ${PROJECT_SOURCE_DIR}
                COMPILE_OPTIONS $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
        endforeach()
    endif()
    if(stale)
        file(REMOVE ${stale})
    endif()
    set_property(TARGET ${target} PROPERTY SOURCES ${kept})
endfunction()

# Called once every target exists: every test program that links the settings store, directly or
# through another library, gets the step that puts the store back after each of its tests.
function(quillotone_fresh_settings_for_tests)
    get_property(targets GLOBAL PROPERTY QUILLOTONE_TEST_TARGETS)
    foreach(target IN LISTS targets)
        quillotone_linked_project_libraries(libraries ${target})
        if(quillotone_settings IN_LIST libraries)
            target_link_libraries(${target} PRIVATE quillotone_fresh_settings)
        endif()
    endforeach()
endfunction()

function(quillotone_unify_targets)
    if(QUILLOTONE_UNITY_BATCH LESS_EQUAL 1)
        return()
    endif()
    get_property(targets GLOBAL PROPERTY QUILLOTONE_TEST_TARGETS)
    foreach(target IN LISTS targets)
        quillotone_unify_sources(${target} QUILLOTONE_TESTS_COMPILED_ALONE "Test sources compiled as one unit.")
    endforeach()
    get_property(targets GLOBAL PROPERTY QUILLOTONE_LIBRARY_TARGETS)
    foreach(target IN LISTS targets)
        quillotone_unify_sources(${target} QUILLOTONE_LIBRARIES_COMPILED_ALONE "Library sources compiled as one unit." STRICT)
    endforeach()
endfunction()

# quillotone_add_benchmark(<name> SOURCES ... [DEPS <group> ...] [LIBS ...])
function(quillotone_add_benchmark name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LIBS" ${ARGN})
    if(NOT QUILLOTONE_BUILD_BENCH)
        return()
    endif()
    set(target bench_${name})
    # The benchmarks' own donor: their flags differ from the test programs' (no GoogleTest).
    if(QUILLOTONE_PRECOMPILED_HEADERS AND NOT TARGET quillotone_pch_bench)
        add_executable(quillotone_pch_bench ${PROJECT_SOURCE_DIR}/cmake/pch/Benchmark.cpp)
        quillotone_use_juce(quillotone_pch_bench)
        target_precompile_headers(quillotone_pch_bench PRIVATE ${QUILLOTONE_PCH_HEADERS})
        target_link_libraries(quillotone_pch_bench PRIVATE ${QUILLOTONE_JUCE_TARGET} quillotone_system_libs)
    endif()
    add_executable(${target} ${ARG_SOURCES})
    quillotone_use_juce(${target})
    quillotone_reuse_pch(${target} quillotone_pch_bench)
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
    # Every library and test program has all its sources by now.
    quillotone_unify_targets()
endfunction()

# The donors exist before the first library (src/app's) is made.
quillotone_make_pch_donors()
