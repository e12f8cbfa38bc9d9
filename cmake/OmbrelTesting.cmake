# ombrel_add_test(NAME SOURCES src... LIBS lib...)
# One QtTest executable, registered with CTest and run headless with a short
# per-function timeout, so that a stuck modal dialog fails fast.
set(OMBREL_CORPUS_DIR "${CMAKE_SOURCE_DIR}/../shared/corpus"
    CACHE PATH "Folder of real subtitle scripts read by the corpus tests when present")

function(ombrel_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC ON AUTORCC ON)
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTEST_FUNCTION_TIMEOUT=30000;OMBREL_CORPUS_DIR=${OMBREL_CORPUS_DIR}"
    TIMEOUT 600)
  # Root ignores permission bits, so rows about unwritable files skip as root:
  # run as root, every test binary runs once more as nobody (skipped otherwise).
  add_test(NAME ${name}_unprivileged
    COMMAND ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/run_unprivileged.sh $<TARGET_FILE:${name}>)
  set_tests_properties(${name}_unprivileged PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTEST_FUNCTION_TIMEOUT=30000;OMBREL_CORPUS_DIR=${OMBREL_CORPUS_DIR}"
    SKIP_RETURN_CODE 77
    TIMEOUT 600)
endfunction()
