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
    DISCOVERY_TIMEOUT 60)
  # The discovery's PROPERTIES would hand only the first variable of a list on; the found tests'
  # names (<exe>_TESTS, set by the discovered tests' file) take the whole environment from a
  # file that ctest reads after that one.
  vexo_test_environment(env)
  file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${exe}_environment.cmake CONTENT
    "if(${exe}_TESTS)\n  set_tests_properties(\${${exe}_TESTS} PROPERTIES ENVIRONMENT \"${env}\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_BINARY_DIR}/${exe}_environment.cmake)
endfunction()

# vexo_test_environment(<variable>)
# The environment of every test, however ctest is started: offscreen windows, the tree's folders,
# a settings store of the tests' own (never the user's), and the leak checker's suppressions of
# what system libraries hold on purpose (read only by a sanitizer build).
function(vexo_test_environment out)
  set(${out}
    "QT_QPA_PLATFORM=offscreen;VEXO_SOURCE_DIR=${CMAKE_SOURCE_DIR};VEXO_BINARY_DIR=${CMAKE_BINARY_DIR};KELVARA_CONFIG_DIR=${CMAKE_BINARY_DIR}/test-config;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tools/lsan.supp"
    PARENT_SCOPE)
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
