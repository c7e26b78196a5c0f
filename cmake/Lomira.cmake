# Helpers that give every crate the same shape:
#   include/<name>/…  public headers        src/…      sources
#   tests/…           GoogleTest files      testing/…  shared test helpers
#
# lomira_crate(<name> [DEPS …] [PRIVATE_DEPS …] [TEST_DEPS …] [TESTING_DEPS …]
#              [TEST_PARTS …] [TEST_RUNNER <command>]
#              [TEST_PART_RUNNERS <part> <command> …] [PROCESS_PER_TEST])
# defines the library <name>, the helper library <name>-testing when testing/
# exists, and the test executable <name>-tests when tests/ holds sources; its
# tests carry the label <name>.
# Each TEST_PARTS entry names a folder tests/<part>/ whose files build the
# test executable <name>-<part>-tests instead, labelled <name>-<part> (which
# "ctest -L <name>" matches too), so a build that runs only that part (a
# sanitizer pass) compiles only it.
# With TEST_RUNNER, CTest lists and runs the tests through that command (given
# the test executable and its arguments), for tests that need a service it
# starts. TEST_PART_RUNNERS gives one part a runner of its own instead.
# PROCESS_PER_TEST keeps every test of the crate in a process of its own in
# every build, for tests of state a process sets up once (a database opened
# once per process).
#
# Every public header (include/ and testing/include/) is compiled alone, as the
# one include of a translation unit of its own, so a header that only
# compiles after its includer fails the build (the objects of the targets
# <name>-header-checks and <name>-testing-header-checks).

include(${CMAKE_CURRENT_LIST_DIR}/Embed.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/IconSet.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/LazyLibrary.cmake)

# The tsan preset allows 300: under ThreadSanitizer the X11 window tests that
# draw many frames through Mesa's software rasteriser take over a minute each.
set(LOMIRA_TEST_TIMEOUT 120 CACHE STRING "Seconds before a single test is stopped")
# 0: every test runs in a process of its own. N: each test executable runs as
# N processes, each taking a share of its tests (GoogleTest's sharding); the
# asan preset does so because there a process start costs about a second, the
# sanitizers' runtime registering and poisoning every global, which is more than
# most tests take. The default build keeps one test to a process, and so do
# executables whose tests run through a runner (see lomira_test_executable)
# and those of crates marked PROCESS_PER_TEST.
set(LOMIRA_TEST_SHARDS 0 CACHE STRING "Processes each test executable runs as (0: one per test)")
# Test files compiled to a translation unit, and library sources (1: each
# alone; the ci and tsan presets batch them, the asan preset keeps each source
# alone); see lomira_batches.
set(LOMIRA_TEST_BATCH_SIZE 8 CACHE STRING "Test files compiled to a translation unit")
# Test executables whose units take a number of files of their own, as
# <target>=<size> entries: the asan preset compiles the application's window
# tests, which share most of their headers, sixteen to a unit.
set(LOMIRA_TEST_BATCH_SIZES "" CACHE STRING "Test files to a unit for named test executables (<target>=<size>;…)")
# The test units are the build's heaviest compiles (1.3 to 1.8 GB each in the
# ci preset, up to 3.2 GB in the asan preset's sixteen-file units): as many at
# once as a machine has cores can take more memory than it has. They share a
# Ninja job pool of as many jobs as the machine's memory holds units.
set(LOMIRA_TEST_UNIT_MEMORY_MB 2048 CACHE STRING "Memory in MB a test unit's compile may take (sizes the test units' job pool)")
cmake_host_system_information(RESULT machine_memory_mb QUERY TOTAL_PHYSICAL_MEMORY)
math(EXPR test_unit_jobs "${machine_memory_mb} / ${LOMIRA_TEST_UNIT_MEMORY_MB}")
if(test_unit_jobs LESS 1)
  set(test_unit_jobs 1)
endif()
set_property(GLOBAL APPEND PROPERTY JOB_POOLS lomira_test_units=${test_unit_jobs})
set(LOMIRA_LIBRARY_BATCH_SIZE 1 CACHE STRING "Library sources compiled to a translation unit (1: each alone)")
# Test files are compiled without optimisation, in the sanitizer builds too:
# a test's own code is mostly glue around the libraries (which keep their
# preset's level), and optimising it took about half of the test files'
# compile time, itself most of the build's; under the sanitizers, whose
# checks the optimiser works through too, -O1 made a unit of eight test
# files cost minutes of compiler time. The few property tests that loop in
# header templates are compiled optimised (lomira_optimised_test). The
# precompiled header the tests share takes the same level, as GCC requires.
set(LOMIRA_TEST_OPTIMIZATION -O0)
# The level of everything but the test files, when a preset gives it apart
# from its build type's flags (the sanitizer presets do). The test files then
# carry only their own level, so a change of the libraries' level leaves the
# test units' commands, and their cached objects, as they are.
set(LOMIRA_LIBRARY_OPTIMIZATION "" CACHE STRING "Optimisation of all but the test files, apart from the build type's flags")
if(LOMIRA_LIBRARY_OPTIMIZATION)
  add_compile_options("$<$<AND:$<COMPILE_LANGUAGE:CXX>,$<NOT:$<BOOL:$<TARGET_PROPERTY:LOMIRA_TEST_CODE>>>>:${LOMIRA_LIBRARY_OPTIMIZATION}>")
endif()

function(lomira_crate NAME)
  cmake_parse_arguments(ARG "PROCESS_PER_TEST" "TEST_RUNNER" "DEPS;PRIVATE_DEPS;TEST_DEPS;TESTING_DEPS;TEST_PARTS;TEST_PART_RUNNERS" ${ARGN})
  string(REPLACE "-" "_" log_target "${NAME}")

  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  if(sources)
    add_library(${NAME} ${sources})
    target_include_directories(${NAME} PUBLIC include PRIVATE src)
    target_link_libraries(${NAME} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
    target_compile_definitions(${NAME} PRIVATE XLOG_TARGET="${log_target}")
    if(LOMIRA_LIBRARY_BATCH_SIZE GREATER 1)
      # Batched once the crate's folder has set the properties of its sources
      # (the name is given now: a deferred call reads its arguments when it runs).
      cmake_language(EVAL CODE "cmake_language(DEFER CALL lomira_batch_library [[${NAME}]])")
    endif()
  else()
    add_library(${NAME} INTERFACE)
    target_include_directories(${NAME} INTERFACE include)
    target_link_libraries(${NAME} INTERFACE ${ARG_DEPS})
  endif()

  set(testing_target "")
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/testing)
    set(testing_target ${NAME}-testing)
    file(GLOB_RECURSE testing_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/testing/src/*.cpp)
    if(testing_sources)
      add_library(${testing_target} ${testing_sources})
      target_include_directories(${testing_target} PUBLIC testing/include)
      target_link_libraries(${testing_target} PUBLIC ${NAME} ${ARG_TESTING_DEPS})
      target_compile_definitions(${testing_target} PRIVATE XLOG_TARGET="${log_target}")
    else()
      add_library(${testing_target} INTERFACE)
      target_include_directories(${testing_target} INTERFACE testing/include)
      target_link_libraries(${testing_target} INTERFACE ${NAME} ${ARG_TESTING_DEPS})
    endif()
  endif()

  lomira_header_checks(${NAME} "${testing_target}")

  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  set(test_links ${NAME} ${testing_target} ${ARG_TEST_DEPS})
  set(process_per_test "")
  if(ARG_PROCESS_PER_TEST)
    set(process_per_test PROCESS_PER_TEST)
  endif()
  foreach(part ${ARG_TEST_PARTS})
    file(GLOB_RECURSE part_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/${part}/*.cpp)
    if(NOT part_tests)
      message(FATAL_ERROR "${NAME}: the test part \"${part}\" has no sources in tests/${part}/")
    endif()
    list(REMOVE_ITEM tests ${part_tests})
    set(part_runner ${ARG_TEST_RUNNER})
    list(FIND ARG_TEST_PART_RUNNERS ${part} part_index)
    if(part_index GREATER_EQUAL 0)
      math(EXPR part_index "${part_index} + 1")
      list(GET ARG_TEST_PART_RUNNERS ${part_index} part_runner)
    endif()
    lomira_test_executable(${NAME}-${part}-tests CRATE ${NAME} SOURCES ${part_tests}
      LINKS ${test_links} LABEL ${NAME}-${part} RUNNER ${part_runner} ${process_per_test})
  endforeach()
  if(tests)
    lomira_test_executable(${NAME}-tests CRATE ${NAME} SOURCES ${tests}
      LINKS ${test_links} LABEL ${NAME} RUNNER ${ARG_TEST_RUNNER} ${process_per_test})
  endif()
endfunction()

# Compiles library NAME's own sources (src/) in batches (lomira_batches),
# but for those with options or definitions of their own.
function(lomira_batch_library NAME)
  get_target_property(sources ${NAME} SOURCES)
  set(own_sources ${CMAKE_CURRENT_SOURCE_DIR}/src)
  set(batched "")
  set(kept "")
  foreach(source IN LISTS sources)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE OUTPUT_VARIABLE path)
    get_source_file_property(definitions ${source} COMPILE_DEFINITIONS)
    get_source_file_property(options ${source} COMPILE_OPTIONS)
    get_source_file_property(includes ${source} INCLUDE_DIRECTORIES)
    cmake_path(IS_PREFIX own_sources "${path}" NORMALIZE own)
    if(own AND path MATCHES "\\.cpp$" AND NOT definitions AND NOT options AND NOT includes)
      list(APPEND batched ${path})
    else()
      list(APPEND kept ${source})
    endif()
  endforeach()
  lomira_batches(${NAME} batches ${LOMIRA_LIBRARY_BATCH_SIZE} ${batched})
  set_property(TARGET ${NAME} PROPERTY SOURCES ${batches} ${kept})
  # The batches name their sources from the top of the checkout. A type of a
  # source's anonymous namespace inside a type of another source draws a
  # warning meant for headers (as in the test batches).
  target_include_directories(${NAME} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(${NAME} PRIVATE -Wno-subobject-linkage)
endfunction()

# lomira_source_paths(<source> <NAME>=<path>…)
# Defines each NAME as its path, a string, in <source> alone. A path in the
# checkout or its build folder differs from one checkout to the next: defined
# for a whole target, it would make every object of the target differ, and
# none could come from the compiler cache. A test file so marked compiles
# outside the batches (lomira_batches), so its batch neighbours keep
# their cached objects; mark it before its crate is defined.
function(lomira_source_paths SOURCE)
  foreach(definition IN LISTS ARGN)
    if(NOT definition MATCHES "^([A-Za-z_][A-Za-z_0-9]*)=(.+)$")
      message(FATAL_ERROR "lomira_source_paths(${SOURCE}): \"${definition}\" is not NAME=path")
    endif()
    set_property(SOURCE ${SOURCE} APPEND PROPERTY COMPILE_DEFINITIONS "${CMAKE_MATCH_1}=\"${CMAKE_MATCH_2}\"")
  endforeach()
  set_property(SOURCE ${SOURCE} PROPERTY SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# lomira_optimised_test(<source>)
# Compiles a test file optimised where test files otherwise compile without
# (LOMIRA_TEST_OPTIMIZATION): for tests that check a result against a
# brute-force reference in header templates, which at -O0 run for minutes on
# a busy machine and meet the test timeout. The file compiles alone, outside
# the batches and without the tests' precompiled header (GCC takes a
# precompiled header only at the level it was made with); mark it before its
# crate is defined.
function(lomira_optimised_test SOURCE)
  set_property(SOURCE ${SOURCE} APPEND PROPERTY COMPILE_OPTIONS -O2)
  set_property(SOURCE ${SOURCE} PROPERTY SKIP_PRECOMPILE_HEADERS ON)
  set_property(SOURCE ${SOURCE} PROPERTY SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# lomira_batches(<target> <out-var> <size> <sources>…)
# Compiles <size> of the sources to a translation unit: most of a source's
# compile time goes to the framework headers and templates it shares with its
# neighbours. Test files are always batched (LOMIRA_TEST_BATCH_SIZE, or the size
# LOMIRA_TEST_BATCH_SIZES gives their executable), so names
# private to a test file (its anonymous namespace) must differ from those of
# the other files of its executable. Library sources are batched when
# LOMIRA_LIBRARY_BATCH_SIZE asks for it, as the ci and tsan presets do, so
# names private to a source must differ from those of the other sources of its
# library; the asan preset compiles each source alone, so that a source
# missing an include of its own still fails somewhere (the asan build follows
# every test label, the tsan build a named few). Each batch is a generated
# source that includes its files by their path from the top of the checkout,
# so it reads the same in every checkout and ccache hands one checkout's
# objects to the next (CMake's own unity batches name them by absolute path).
# A file marked SKIP_UNITY_BUILD_INCLUSION compiles alone.
function(lomira_batches TARGET OUT SIZE)
  if(SIZE LESS_EQUAL 1)
    set(${OUT} ${ARGN} PARENT_SCOPE)
    return()
  endif()
  set(batch_dir ${CMAKE_CURRENT_BINARY_DIR}/${TARGET}-batches)
  set(result "")
  set(pending "")
  set(batch_count 0)
  foreach(source IN LISTS ARGN)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE)
    get_source_file_property(alone ${source} SKIP_UNITY_BUILD_INCLUSION)
    if(alone)
      list(APPEND result ${source})
      continue()
    endif()
    list(APPEND pending ${source})
    list(LENGTH pending pending_count)
    if(pending_count EQUAL SIZE)
      lomira_write_batch(${batch_dir}/batch_${batch_count}.cpp "${pending}")
      list(APPEND result ${batch_dir}/batch_${batch_count}.cpp)
      math(EXPR batch_count "${batch_count} + 1")
      set(pending "")
    endif()
  endforeach()
  if(pending)
    lomira_write_batch(${batch_dir}/batch_${batch_count}.cpp "${pending}")
    list(APPEND result ${batch_dir}/batch_${batch_count}.cpp)
  endif()
  set(${OUT} ${result} PARENT_SCOPE)
endfunction()

function(lomira_write_batch BATCH SOURCES)
  set(text "// Generated by lomira_batches: sources compiled as one unit.\n")
  foreach(source IN LISTS SOURCES)
    file(RELATIVE_PATH from_top ${CMAKE_SOURCE_DIR} ${source})
    string(APPEND text "#include \"${from_top}\"\n")
  endforeach()
  # Written only when it changes, so a new configure rebuilds nothing.
  file(CONFIGURE OUTPUT ${BATCH} CONTENT "${text}")
endfunction()

# lomira_test_executable(<target> CRATE <name> SOURCES … LINKS … LABEL <label>
#                        [RUNNER <command>] [PROCESS_PER_TEST])
# One test executable of crate <name>, defined in the crate's folder (see
# lomira_crate).
function(lomira_test_executable TARGET)
  cmake_parse_arguments(ARG "PROCESS_PER_TEST" "CRATE;LABEL;RUNNER" "SOURCES;LINKS" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY LOMIRA_TEST_EXECUTABLES "${ARG_LABEL} ${TARGET}")
  set(batch_size ${LOMIRA_TEST_BATCH_SIZE})
  foreach(entry IN LISTS LOMIRA_TEST_BATCH_SIZES)
    if(entry MATCHES "^([^=]+)=([0-9]+)$" AND CMAKE_MATCH_1 STREQUAL TARGET)
      set(batch_size ${CMAKE_MATCH_2})
    endif()
  endforeach()
  lomira_batches(${TARGET} batched_sources ${batch_size} ${ARG_SOURCES})
  add_executable(${TARGET} ${batched_sources})
  set_property(TARGET ${TARGET} PROPERTY JOB_POOL_COMPILE lomira_test_units)
  # The batches name their test files from the top of the checkout.
  target_include_directories(${TARGET} PRIVATE src tests ${CMAKE_SOURCE_DIR})
  target_link_libraries(${TARGET} PRIVATE ${ARG_LINKS} lomira-test-main GTest::gmock)
  string(REPLACE "-" "_" log_target "${ARG_CRATE}")
  target_compile_definitions(${TARGET} PRIVATE XLOG_TARGET="${log_target}")
  if(ARG_RUNNER)
    # gtest_discover_tests lists and runs the tests through the emulator.
    set_property(TARGET ${TARGET} PROPERTY CROSSCOMPILING_EMULATOR ${ARG_RUNNER})
  endif()
  # GoogleTest, GoogleMock and the common standard headers, parsed once.
  target_precompile_headers(${TARGET} REUSE_FROM lomira-test-pch)
  # Two GCC 12 warnings are off for the batches (see lomira_batches):
  # the one about types of an anonymous namespace inside another file's
  # templates assumes headers, not included sources; and "maybe
  # uninitialized", which meets std::expected results moved through the
  # coroutine machinery as soon as eight files' code is inlined together
  # (false alarms; the libraries keep the warning).
  target_compile_options(${TARGET} PRIVATE -Wno-subobject-linkage -Wno-maybe-uninitialized ${LOMIRA_TEST_OPTIMIZATION})
  set_property(TARGET ${TARGET} PROPERTY LOMIRA_TEST_CODE ON)
  # Tests run through a runner keep a process each: the runner gives every
  # process a service of its own (a bus, a sound server), and such tests also
  # start servers of their own once per process (the X11 tests' Xvfb) whose
  # state one test changes for the next.
  if(LOMIRA_TEST_SHARDS GREATER 0 AND NOT ARG_RUNNER AND NOT ARG_PROCESS_PER_TEST)
    # A share runs a few hundred tests at most; a leak is reported when its
    # process ends, so finding the test takes a run with one test to a process.
    math(EXPR last_shard "${LOMIRA_TEST_SHARDS} - 1")
    math(EXPR shard_timeout "${LOMIRA_TEST_TIMEOUT} * 5")
    foreach(shard RANGE ${last_shard})
      add_test(NAME ${TARGET}:${shard} COMMAND ${TARGET} --gtest_brief=1)
      set_tests_properties(${TARGET}:${shard} PROPERTIES
        ENVIRONMENT "GTEST_TOTAL_SHARDS=${LOMIRA_TEST_SHARDS};GTEST_SHARD_INDEX=${shard}"
        TIMEOUT ${shard_timeout} LABELS ${ARG_LABEL})
    endforeach()
    return()
  endif()
  # Each test runs in its own process, so once-per-process state (the
  # installed logger, cached environment switches) never leaks between tests.
  # CTest lists every executable's tests when it starts, whatever label it
  # runs; a large sanitized executable on a busy machine takes longer than
  # the default five seconds to list them.
  gtest_discover_tests(${TARGET}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${LOMIRA_TEST_TIMEOUT} LABELS ${ARG_LABEL})
endfunction()

# The header checks of crate NAME (see above): for each public header a
# generated source whose one line includes it, compiled with the include
# paths, definitions and options that the crate's own users get (the testing
# headers with those of its testing library's users). Objects of the build,
# so they compile in parallel with the rest and a cache keeps those whose
# headers did not change; nothing links them.
function(lomira_header_checks NAME TESTING_TARGET)
  if(LOMIRA_SANITIZE)
    return()  # the default build checks them once
  endif()
  lomira_header_check_target(${NAME}-header-checks ${CMAKE_CURRENT_SOURCE_DIR}/include ${NAME} ${NAME})
  if(TESTING_TARGET)
    lomira_header_check_target(${NAME}-testing-header-checks ${CMAKE_CURRENT_SOURCE_DIR}/testing/include
      ${NAME} ${TESTING_TARGET})
  endif()
endfunction()

# The header checks' precompiled headers: standard library and fmt headers
# only, never one of ours, in tiers, each holding the one before it. Each
# check is compiled with the largest tier whose files its header includes on
# its own, by cmake/tools/header_check_compile.py, so the standard library and
# fmt are parsed once per build instead of once per header, and a header that
# lacks an include of its own still fails (it gets a smaller tier, or none).
# The tiers are sets that many of the headers include (three in four get
# one); a header that includes less gets none and is compiled as it is.
set(LOMIRA_HEADER_CHECK_TIERS strings vectors utilities containers formatting)
set(LOMIRA_HEADER_CHECK_TIER_strings <compare> <concepts> <cstdint> <initializer_list> <string> <string_view>
    <type_traits>)
set(LOMIRA_HEADER_CHECK_TIER_vectors <vector>)
set(LOMIRA_HEADER_CHECK_TIER_utilities <array> <cstddef> <fmt/core.h> <functional> <iterator> <limits> <memory>
    <optional> <tuple> <unordered_map> <utility>)
set(LOMIRA_HEADER_CHECK_TIER_containers <algorithm> <cmath> <expected> <filesystem> <source_location> <span> <variant>)
set(LOMIRA_HEADER_CHECK_TIER_formatting <chrono> <coroutine> <fmt/format.h> <mutex> <ranges>)

# Defines the tiers' targets, and the list the compile step reads (largest
# tier first: the precompiled header to include, then the header it was made
# from, which the step lists the includes of).
function(lomira_header_check_pchs)
  if(LOMIRA_SANITIZE)
    return()  # there are no header checks there
  endif()
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(host ${CMAKE_BINARY_DIR}/header-check-pchs/host.cpp)
  file(CONFIGURE OUTPUT ${host} CONTENT "// The host of a precompiled header; nothing links it.\n")
  set(headers "")
  set(tier_list "")
  set(tier_targets "")
  foreach(tier IN LISTS LOMIRA_HEADER_CHECK_TIERS)
    list(APPEND headers ${LOMIRA_HEADER_CHECK_TIER_${tier}})
    set(text "// Generated: the header checks' precompiled tier \"${tier}\".\n")
    foreach(header IN LISTS headers)
      string(APPEND text "#include ${header}\n")
    endforeach()
    set(tier_header ${CMAKE_BINARY_DIR}/header-check-pchs/${tier}.h)
    file(CONFIGURE OUTPUT ${tier_header} CONTENT "${text}")
    set(target lomira-header-check-pch-${tier})
    add_library(${target} OBJECT EXCLUDE_FROM_ALL ${host})
    # What the checks share: fmt's definitions, and the options below.
    target_link_libraries(${target} PRIVATE fmt::fmt)
    target_compile_options(${target} PRIVATE -O0 -g0)
    target_precompile_headers(${target} PRIVATE ${tier_header})
    # Where CMake's Ninja generator puts a target's precompiled header.
    list(PREPEND tier_list "${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}.dir/cmake_pch.hxx\t${tier_header}")
    list(APPEND tier_targets ${target})
  endforeach()
  list(JOIN tier_list "\n" tier_text)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/header-check-pchs/tiers.txt CONTENT "${tier_text}\n")
  add_custom_target(lomira-header-check-pchs DEPENDS ${tier_targets})
  set(LOMIRA_HEADER_CHECK_LAUNCHER ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/cmake/tools/header_check_compile.py
      ${CMAKE_BINARY_DIR}/header-check-pchs/tiers.txt ${CMAKE_CXX_COMPILER} -- ${CMAKE_CXX_COMPILER_LAUNCHER}
      PARENT_SCOPE)
endfunction()

# lomira_header_check_target(<target> <root> <crate> <library>): checks every
# header under <root> as a user of <library> does.
function(lomira_header_check_target TARGET ROOT CRATE LIBRARY)
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${ROOT} ${ROOT}/*.h)
  if(NOT headers)
    return()
  endif()
  set(sources "")
  foreach(header ${headers})
    set(source ${CMAKE_CURRENT_BINARY_DIR}/${TARGET}/${header}.cpp)
    # Rewritten only when it changes, so a new configure step recompiles nothing.
    file(CONFIGURE OUTPUT ${source} CONTENT "#include \"${header}\"\n")
    list(APPEND sources ${source})
  endforeach()
  add_library(${TARGET} OBJECT ${sources})
  target_link_libraries(${TARGET} PRIVATE ${LIBRARY})
  string(REPLACE "-" "_" log_target "${CRATE}")
  target_compile_definitions(${TARGET} PRIVATE XLOG_TARGET="${log_target}")
  # What is checked is that the header parses and its templates instantiate
  # alone; the objects themselves are empty, so no optimisation or debug
  # information is spent on them.
  target_compile_options(${TARGET} PRIVATE -O0 -g0)
  set_property(TARGET ${TARGET} PROPERTY CXX_COMPILER_LAUNCHER ${LOMIRA_HEADER_CHECK_LAUNCHER})
  add_dependencies(${TARGET} lomira-header-check-pchs)
endfunction()

# The precompiled header every -tests target reuses: built once, by a small
# executable compiled with the same flags as the test executables.
function(lomira_test_pch)
  set(host ${CMAKE_BINARY_DIR}/lomira_test_pch.cpp)
  file(CONFIGURE OUTPUT ${host} CONTENT "int main() { return 0; }\n")
  add_executable(lomira-test-pch EXCLUDE_FROM_ALL ${host})
  target_link_libraries(lomira-test-pch PRIVATE GTest::gmock GTest::gtest)
  target_compile_options(lomira-test-pch PRIVATE ${LOMIRA_TEST_OPTIMIZATION})
  set_property(TARGET lomira-test-pch PROPERTY LOMIRA_TEST_CODE ON)
  target_precompile_headers(lomira-test-pch PRIVATE
    <gmock/gmock.h> <gtest/gtest.h>
    <algorithm> <chrono> <cstddef> <cstdint> <functional> <map> <memory> <optional>
    <set> <string> <string_view> <tuple> <type_traits> <unordered_map> <utility> <variant> <vector>)
endfunction()

# The data scripts/setup fetches into third_party/ (scripts/third-party.lock).
# Sets LOMIRA_THIRD_PARTY_DIR, LOMIRA_FONTS_DIR and LOMIRA_TREE_SITTER_DIR; stops the configure step
# when a file the lock names is missing, which means set-up has not run since
# the lock last changed.
macro(lomira_third_party)
  set(LOMIRA_THIRD_PARTY_DIR ${CMAKE_SOURCE_DIR}/third_party)
  set(LOMIRA_FONTS_DIR ${LOMIRA_THIRD_PARTY_DIR}/fonts)
  set(LOMIRA_TREE_SITTER_DIR ${LOMIRA_THIRD_PARTY_DIR}/tree-sitter)
  set(third_party_lock ${CMAKE_SOURCE_DIR}/scripts/third-party.lock)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${third_party_lock})
  file(STRINGS ${third_party_lock} third_party_extracts REGEX "^extract ")
  foreach(extract ${third_party_extracts})
    string(REGEX REPLACE "^extract +[^ ]+ +([^ ]+).*$" "\\1" third_party_file "${extract}")
    # A folder ("…/") is checked for being there, not file by file.
    if(NOT EXISTS ${LOMIRA_THIRD_PARTY_DIR}/${third_party_file})
      message(FATAL_ERROR "third_party/${third_party_file} is missing: run scripts/setup, which fetches "
                          "the fonts and other third-party data that scripts/third-party.lock pins.")
    endif()
  endforeach()
  lomira_third_party_licences(${third_party_lock} ${CMAKE_BINARY_DIR}/THIRD-PARTY-LICENCES.txt)
endmacro()

# Writes the one licence file the program ships: for each package of LOCK, its
# name and version, then the licence texts its extract lines bring into
# third_party/ (files named LICENSE…). A package that ships no licence text
# has its package.json or info.json extracted instead, and the licence that
# file declares is named. Stops the configure step when a package brings no
# licence at all, so a new package cannot come in without one.
function(lomira_third_party_licences LOCK OUTPUT)
  file(STRINGS ${LOCK} lines REGEX "^(package|extract) ")
  set(text "Lomira AI Chat includes data from the following packages, under these licences.\n")
  set(package "")
  set(licensed TRUE)
  foreach(line ${lines} "package")  # the last entry only closes the last package
    if(line MATCHES "^package")
      if(NOT licensed)
        message(FATAL_ERROR "scripts/third-party.lock: package ${package} extracts no licence: add an "
                            "extract line for its LICENSE file (or the package.json that declares it)")
      endif()
      string(REGEX REPLACE "^package +([^ ]+) +([^ ]+).*$" "\\1 \\2" package "${line}")
      set(licensed FALSE)
      string(APPEND text "\n==== ${package} ====\n")
      continue()
    endif()
    string(REGEX REPLACE "^extract +[^ ]+ +([^ ]+).*$" "\\1" to "${line}")
    get_filename_component(name ${to} NAME)
    if(NOT name MATCHES "^LICEN[CS]E")
      continue()
    endif()
    set(licensed TRUE)
    file(READ ${LOMIRA_THIRD_PARTY_DIR}/${to} licence)
    if(name MATCHES "\\.json$")
      string(JSON declared ERROR_VARIABLE no_string GET "${licence}" license)
      if(no_string OR declared MATCHES "^{")
        string(JSON declared GET "${licence}" license title)
      endif()
      string(APPEND text "\nLicence: ${declared} (as the package declares; it ships no licence text)\n")
    else()
      string(APPEND text "\n${licence}")
    endif()
  endforeach()
  # Written only when it changed, so a configure step rebuilds nothing that depends on it.
  file(WRITE ${OUTPUT}.new "${text}")
  file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
  file(REMOVE ${OUTPUT}.new)
endfunction()

# Writes <build>/test-executables.txt: one line "<label> <target>" for each
# test executable, so that scripts choose test passes by rule (scripts/test's
# sanitizer passes) and a new crate's tests are in them without anyone
# naming them. Called once, after every crate is added.
function(lomira_write_test_executables)
  get_property(executables GLOBAL PROPERTY LOMIRA_TEST_EXECUTABLES)
  list(SORT executables)
  list(JOIN executables "\n" lines)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/test-executables.txt CONTENT "${lines}\n" @ONLY)
endfunction()
