# Helpers that give every crate the same shape:
#   include/<name>/…  public headers        src/…      sources
#   tests/…           GoogleTest files      testing/…  shared test helpers
#
# lomira_crate(<name> [DEPS …] [PRIVATE_DEPS …] [TEST_DEPS …] [TESTING_DEPS …]
#              [TEST_RUNNER <command>])
# defines the library <name>, the helper library <name>-testing when testing/
# exists, and the test executable <name>-tests when tests/ holds sources.
# With TEST_RUNNER, CTest lists and runs the tests through that command (given
# the test executable and its arguments), for tests that need a service it
# starts.

set(LOMIRA_TEST_TIMEOUT 120 CACHE STRING "Seconds before a single test is stopped")

function(lomira_crate NAME)
  cmake_parse_arguments(ARG "" "TEST_RUNNER" "DEPS;PRIVATE_DEPS;TEST_DEPS;TESTING_DEPS" ${ARGN})
  string(REPLACE "-" "_" log_target "${NAME}")

  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  if(sources)
    add_library(${NAME} ${sources})
    target_include_directories(${NAME} PUBLIC include PRIVATE src)
    target_link_libraries(${NAME} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
    target_compile_definitions(${NAME} PRIVATE XLOG_TARGET="${log_target}")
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

  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(tests)
    add_executable(${NAME}-tests ${tests})
    target_include_directories(${NAME}-tests PRIVATE src tests)
    target_link_libraries(${NAME}-tests PRIVATE
      ${NAME} ${testing_target} ${ARG_TEST_DEPS} lomira-test-main GTest::gmock)
    target_compile_definitions(${NAME}-tests PRIVATE XLOG_TARGET="${log_target}")
    if(ARG_TEST_RUNNER)
      # gtest_discover_tests lists and runs the tests through the emulator.
      set_property(TARGET ${NAME}-tests PROPERTY CROSSCOMPILING_EMULATOR ${ARG_TEST_RUNNER})
    endif()
    # Each test runs in its own process, so once-per-process state (the
    # installed logger, cached environment switches) never leaks between tests.
    gtest_discover_tests(${NAME}-tests
      DISCOVERY_MODE PRE_TEST
      PROPERTIES TIMEOUT ${LOMIRA_TEST_TIMEOUT} LABELS ${NAME})
  endif()
endfunction()
