# ombrel_add_test(NAME [UNPRIVILEGED] SOURCES src... LIBS lib...)
# One QtTest executable, registered with CTest and run headless with a short
# per-function timeout, so that a stuck modal dialog fails fast. UNPRIVILEGED:
# the suite has rows about unreadable or unwritable files, which root cannot
# see fail; run as root, it runs once more as nobody.
set(OMBREL_CORPUS_DIR "${CMAKE_SOURCE_DIR}/../shared/corpus"
    CACHE PATH "Folder of real subtitle scripts read by the corpus tests when present")

function(ombrel_add_test name)
  cmake_parse_arguments(T "UNPRIVILEGED" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC ON AUTORCC ON)
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  # A home of its own: the data folder of QStandardPaths' test mode lies under HOME, and tests
  # that run in parallel must not share (and wipe) one settings file.
  set(home "${CMAKE_CURRENT_BINARY_DIR}/${name}.home")
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTEST_FUNCTION_TIMEOUT=30000;OMBREL_CORPUS_DIR=${OMBREL_CORPUS_DIR};HOME=${home}"
    TIMEOUT 600)
  if(NOT T_UNPRIVILEGED)
    return()
  endif()
  add_test(NAME ${name}_unprivileged
    COMMAND ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/run_unprivileged.sh $<TARGET_FILE:${name}>)
  set_tests_properties(${name}_unprivileged PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTEST_FUNCTION_TIMEOUT=30000;OMBREL_CORPUS_DIR=${OMBREL_CORPUS_DIR}"
    SKIP_RETURN_CODE 77
    TIMEOUT 600)
endfunction()
