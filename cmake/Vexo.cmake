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

# vexo_register_module(<module target>)
# Registers the in-process server module into the tests' settings store after every build of
# it, so that tests and engine runs under that store find it.
function(vexo_register_module target)
  if(NOT TARGET regsvr)
    return()
  endif()
  add_dependencies(${target} regsvr)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E env KELVARA_CONFIG_DIR=${CMAKE_BINARY_DIR}/test-config
            $<TARGET_FILE:regsvr> -s $<TARGET_FILE:${target}>
    COMMENT "Registering ${target} for the tests"
    VERBATIM)
endfunction()
