include(GoogleTest)

# lokmar_test(<name> LABEL <unit|pty|db|gui|web|e2e> SOURCES ... [LIBS ...] [FIXTURES ...])
# One GoogleTest executable; each of its tests becomes a ctest entry with the label. Every test
# may include the shared helpers of tests/support as "support/<name>.h".
# gui tests run with Qt's offscreen platform, so no display is needed.
function(lokmar_test name)
  if(NOT LOKMAR_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "LABEL;TIMEOUT;COST" "SOURCES;LIBS;FIXTURES" ${ARGN})
  if(NOT T_LABEL)
    message(FATAL_ERROR "lokmar_test(${name}) needs a LABEL")
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  if(LOKMAR_SANITIZE)
    # Instrumented code runs two to three times slower; the limit is only there to end a hung test.
    math(EXPR T_TIMEOUT "${T_TIMEOUT} * 2")
  endif()
  add_executable(${name} ${T_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # Test code is mostly Qt and GoogleTest templates that optimisation only makes slower to
  # build; the code under test keeps the build type's optimisation.
  target_compile_options(${name} PRIVATE -O0)
  target_link_libraries(${name} PRIVATE ${T_LIBS} lokmar_test_support GTest::gmock GTest::gtest_main)
  # Program folders made by the tests link the built backup engine.
  if(TARGET LokmarManager_BackupEngine)
    add_dependencies(${name} LokmarManager_BackupEngine)
  endif()
  target_compile_definitions(${name} PRIVATE
    LOKMAR_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    LOKMAR_PROGRAM_DIR="${LOKMAR_PROGRAM_DIR}")
  # The manager identity opens the web application in the browser: tests open none.
  set(props LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT}
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
            ENVIRONMENT_MODIFICATION
              "PATH=path_list_prepend:${CMAKE_SOURCE_DIR}/tests/support/no-browser")
  if(T_FIXTURES)
    list(APPEND props FIXTURES_REQUIRED "${T_FIXTURES}")
  endif()
  # ctest starts the costliest tests first; a fresh build has no timings of its own yet, so a
  # test of minutes would otherwise start late and run on alone at the end.
  if(T_COST)
    list(APPEND props COST ${T_COST})
  endif()
  # ctest lists the tests by running each executable; an instrumented one on a loaded machine
  # may need more than the default 5 s.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
endfunction()
