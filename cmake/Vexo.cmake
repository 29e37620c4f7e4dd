# vexo_add_tests(<prefix> SOURCES ... LIBS ...)
# One GoogleTest executable per library, registered with CTest as "<prefix>.<Suite>.<Test>".
function(vexo_add_tests prefix)
  if(NOT VEXO_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "WORKDIR" "SOURCES;LIBS" ${ARGN})
  set(exe ${prefix}_tests)
  add_executable(${exe} ${T_SOURCES})
  target_link_libraries(${exe} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock pthread)
  if(NOT T_WORKDIR)
    set(T_WORKDIR ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  gtest_discover_tests(${exe}
    TEST_PREFIX "${prefix}."
    WORKING_DIRECTORY ${T_WORKDIR}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VEXO_SOURCE_DIR=${CMAKE_SOURCE_DIR};VEXO_BINARY_DIR=${CMAKE_BINARY_DIR};KELVARA_CONFIG_DIR=${CMAKE_BINARY_DIR}/test-config")
endfunction()
