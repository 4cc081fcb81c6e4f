# QUILLOTONE_SANITIZE=address -> ASan + UBSan; =thread -> TSan.
if(QUILLOTONE_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
elseif(QUILLOTONE_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()
if(QUILLOTONE_SANITIZE STREQUAL "address" OR QUILLOTONE_SANITIZE STREQUAL "thread")
    # Line tables are all a report needs, and -O1 is what the sanitizers' makers advise: the tests
    # run faster than at -O0 and a report's stack stays exact. The framework's recommended Debug flags (-g -O0) come after every project
    # option on the command line, so they are replaced rather than added to; full debug information
    # for the whole suite does not fit on a shared disk.
    set_property(TARGET juce_recommended_config_flags PROPERTY INTERFACE_COMPILE_OPTIONS
        $<$<CONFIG:Debug>:-g1> $<$<CONFIG:Debug>:-O1>)
    set(CMAKE_C_FLAGS_DEBUG "-g1 -O1")
    set(CMAKE_CXX_FLAGS_DEBUG "-g1 -O1")
    # Position-independent sanitizer programs carry a dynamic relocation for every pointer in their
    # instrumented data, nearly a third of each program (55 of 190 MB for one); built at a fixed
    # address they need none.
    string(APPEND CMAKE_EXE_LINKER_FLAGS " -no-pie")
    # gcc 12 crashes in its interprocedural constant propagation on some of our sources when they
    # are instrumented (an internal compiler error, not a fault of the source).
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        add_compile_options(-fno-ipa-cp)
    endif()
elseif(NOT QUILLOTONE_SANITIZE STREQUAL "" AND NOT QUILLOTONE_SANITIZE STREQUAL "OFF")
    message(FATAL_ERROR "QUILLOTONE_SANITIZE must be address, thread or empty")
endif()

# A sanitizer build runs a test several times slower; every test's CTest timeout and every
# program's discovery timeout is its normal one times this (tests/support/MessagePump.cpp scales
# the tests' own wait ceilings alike).
set(QUILLOTONE_TIMEOUT_SCALE 1)
if(QUILLOTONE_SANITIZE STREQUAL "address" OR QUILLOTONE_SANITIZE STREQUAL "thread")
    set(QUILLOTONE_TIMEOUT_SCALE 4)
endif()
# quillotone_timeout(<variable> <seconds in a normal build>)
function(quillotone_timeout variable seconds)
    math(EXPR scaled "${seconds} * ${QUILLOTONE_TIMEOUT_SCALE}")
    set(${variable} ${scaled} PARENT_SCOPE)
endfunction()

# The options every process of a sanitizer build runs with: the first report ends the program with a
# failure, leaks are looked for at exit, and only the system libraries' own leaks and locks are
# suppressed (scripts/sanitizer-suppressions). A developer's own *SAN_OPTIONS come after ours, so
# they may add to or override them.
#
# CTest itself carries them: a script that every test folder includes before its tests sets them in
# CTest's environment, so test discovery (which runs each program to list its tests) and every test
# get them, whether the run comes from `make test-asan` or from `ctest` typed in the build folder.
# The same values as a shell file, build-folder/sanitizer-env.sh, for running a program directly.
set(QUILLOTONE_SANITIZER_ENV_SCRIPT "")
if(QUILLOTONE_SANITIZE STREQUAL "address" OR QUILLOTONE_SANITIZE STREQUAL "thread")
    set(supp ${PROJECT_SOURCE_DIR}/scripts/sanitizer-suppressions)
    # intercept_tls_get_addr=0: a plug-in bundle with thread-local data, unloaded before exit, leaves
    # a stale entry in the runtime's list of dynamic TLS blocks, and the leak check at exit crashes
    # reading it ("Tracer caught signal 11"). Without the list, those blocks are not searched for
    # pointers, which can only add leak reports, never hide one.
    set(QUILLOTONE_SANITIZER_OPTIONS
        "ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=0:detect_stack_use_after_return=0:intercept_tls_get_addr=0"
        "LSAN_OPTIONS=suppressions=${supp}/lsan.txt:print_suppressions=0"
        "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
        "TSAN_OPTIONS=suppressions=${supp}/tsan.txt:halt_on_error=1:second_deadlock_stack=1")
    set(QUILLOTONE_SANITIZER_ENV_SCRIPT ${PROJECT_BINARY_DIR}/SanitizerEnvironment.cmake)
    set(script "# Written by cmake/Sanitizers.cmake.\nif(NOT DEFINED ENV{QUILLOTONE_SANITIZER_ENV})\n")
    string(APPEND script "    set(ENV{QUILLOTONE_SANITIZER_ENV} \"${QUILLOTONE_SANITIZE}\")\n")
    set(shell "# Written by cmake/Sanitizers.cmake: . this file to run a test program by hand.\n")
    foreach(option IN LISTS QUILLOTONE_SANITIZER_OPTIONS)
        string(REGEX MATCH "^[A-Z]+_OPTIONS" name "${option}")
        string(REGEX REPLACE "^[A-Z]+_OPTIONS=" "" value "${option}")
        string(APPEND script "    if(DEFINED ENV{${name}} AND NOT \"\$ENV{${name}}\" STREQUAL \"\")\n"
                             "        set(ENV{${name}} \"${value}:\$ENV{${name}}\")\n"
                             "    else()\n"
                             "        set(ENV{${name}} \"${value}\")\n"
                             "    endif()\n")
        string(APPEND shell "export ${name}=\"${value}\${${name}:+:\$${name}}\"\n")
    endforeach()
    string(APPEND script "endif()\n")
    file(WRITE ${QUILLOTONE_SANITIZER_ENV_SCRIPT} "${script}")
    file(WRITE ${PROJECT_BINARY_DIR}/sanitizer-env.sh "${shell}")
    # On the top folder: CTest includes its files before any test folder's, the discovery scripts
    # of gtest_discover_tests among them, and the environment stays set for the rest of the run.
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY TEST_INCLUDE_FILES ${QUILLOTONE_SANITIZER_ENV_SCRIPT})
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
        ${supp}/lsan.txt ${supp}/tsan.txt)
endif()


# quillotone_fault_guard_tests(<test target> <regex> ...): the tests (Suite.Name) that crash on
# purpose inside the plug-in fault guard (hosting/FaultGuard). Under AddressSanitizer they run with
# the runtime's own handling of the fault signals off, so the guard's handlers are the ones that
# see the crash, and a crash outside a guard ends the program by its signal as in a normal build;
# every other check stays on but the leak check: the guard abandons the crashed call where it stood,
# with whatever it had allocated, on purpose. Under ThreadSanitizer they skip
# (testenv::sanitizerOwnsFaultSignals).
set(QUILLOTONE_FAULT_GUARD_ASAN_OPTIONS
    "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:allow_user_segv_handler=1:detect_leaks=0")
function(quillotone_fault_guard_tests target)
    if(NOT QUILLOTONE_SANITIZE STREQUAL "address")
        return()
    endif()
    list(JOIN ARGN "|" regex)
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}_fault_guard.cmake)
    # Runs after the discovery script of gtest_discover_tests, which sets ${target}_TESTS.
    file(WRITE ${script}
        "foreach(t IN LISTS ${target}_TESTS)\n"
        "    if(t MATCHES [=[^(${regex})$]=])\n"
        "        set_tests_properties(\"\${t}\" PROPERTIES ENVIRONMENT_MODIFICATION\n"
        "            \"ASAN_OPTIONS=string_append::${QUILLOTONE_FAULT_GUARD_ASAN_OPTIONS}\")\n"
        "    endif()\n"
        "endforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

# Sanitizer programs are several times the size of normal ones, and each test program linked its
# own copy of the framework and of every project library it uses: a hundred copies did not fit on
# the disk. In an AddressSanitizer build the test programs share one copy instead, a shared library
# holding every project library and the framework; everything else (the standalone program, the
# plug-in bundles, the tools) links as in a normal build. The checks are the same: the code and its
# instrumentation are identical, only where it lives differs.
set(QUILLOTONE_SHARED_TEST_CODE_DEFAULT OFF)
if(QUILLOTONE_SANITIZE STREQUAL "address" AND NOT QUILLOTONE_LIBFUZZER)
    set(QUILLOTONE_SHARED_TEST_CODE_DEFAULT ON)
endif()
option(QUILLOTONE_SHARED_TEST_CODE "Test programs share one library of the project and framework code"
    ${QUILLOTONE_SHARED_TEST_CODE_DEFAULT})

if(QUILLOTONE_SHARED_TEST_CODE)
    # The framework's code must be visible outside the shared library; a bundle keeps its own
    # static copy to itself, as it does in a normal build, so that a bundle loaded into a test
    # program never binds to the program's copy.
    add_link_options("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,MODULE_LIBRARY>:-Wl,--exclude-libs,ALL>")
    # Thin archives: a static library names its objects instead of holding a second copy of them.
    foreach(lang C CXX)
        set(CMAKE_${lang}_ARCHIVE_CREATE "<CMAKE_AR> qcT <TARGET> <LINK_FLAGS> <OBJECTS>")
        set(CMAKE_${lang}_ARCHIVE_APPEND "<CMAKE_AR> qT <TARGET> <LINK_FLAGS> <OBJECTS>")
    endforeach()
endif()

# The static libraries of src/ that the given targets link, directly or through other libraries.
function(quillotone_linked_project_libraries out)
    set(pending "")
    foreach(target IN LISTS ARGN)
        get_target_property(linked ${target} LINK_LIBRARIES)
        if(linked)
            list(APPEND pending ${linked})
        endif()
    endforeach()
    set(seen "")
    set(libraries "")
    while(pending)
        list(POP_FRONT pending item)
        string(REGEX REPLACE "^[$]<LINK_ONLY:(.*)>$" "\\1" item "${item}")
        if(item IN_LIST seen OR NOT TARGET "${item}")
            continue()
        endif()
        list(APPEND seen ${item})
        get_target_property(aliased ${item} ALIASED_TARGET)
        if(aliased)
            set(item ${aliased})
        endif()
        get_target_property(imported ${item} IMPORTED)
        if(imported)
            continue()
        endif()
        get_target_property(type ${item} TYPE)
        get_target_property(source_dir ${item} SOURCE_DIR)
        if(type STREQUAL "STATIC_LIBRARY" AND source_dir MATCHES "^${PROJECT_SOURCE_DIR}/src(/|$)")
            list(APPEND libraries ${item})
        endif()
        get_target_property(interface ${item} INTERFACE_LINK_LIBRARIES)
        if(interface)
            list(APPEND pending ${interface})
        endif()
    endwhile()
    set(${out} ${libraries} PARENT_SCOPE)
endfunction()

# Called once every target exists. The shared library holds whole every static library of src/
# that a test program links. The test programs link it first, so the linker takes no member of
# those archives again (every symbol is already defined) and a program holds its own tests and the
# test-side libraries only (tests/support keeps the allocation guard's operator new in the
# program, where it must be to come before the sanitizer's).
function(quillotone_share_test_code)
    if(NOT QUILLOTONE_SHARED_TEST_CODE)
        return()
    endif()
    set_target_properties(${QUILLOTONE_JUCE_TARGET} PROPERTIES
        C_VISIBILITY_PRESET default CXX_VISIBILITY_PRESET default VISIBILITY_INLINES_HIDDEN OFF)
    get_property(tests GLOBAL PROPERTY QUILLOTONE_TEST_TARGETS)
    quillotone_linked_project_libraries(libraries ${tests})
    set(archives "")
    foreach(library IN LISTS libraries)
        list(APPEND archives $<TARGET_FILE:${library}>)
    endforeach()
    set(source ${PROJECT_BINARY_DIR}/generated/SharedTestCode.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "// The test programs' shared copy of the project's libraries.\n")
    add_library(quillotone_shared_test_code SHARED ${source})
    target_link_options(quillotone_shared_test_code PRIVATE
        -Wl,--whole-archive ${archives} -Wl,--no-whole-archive)
    # Their own dependencies (system libraries), and the build order.
    target_link_libraries(quillotone_shared_test_code PRIVATE ${libraries})
    foreach(test IN LISTS tests)
        get_target_property(linked ${test} LINK_LIBRARIES)
        set_property(TARGET ${test} PROPERTY LINK_LIBRARIES quillotone_shared_test_code ${linked})
    endforeach()
endfunction()
