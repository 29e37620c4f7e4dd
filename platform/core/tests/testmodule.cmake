# A small in-process server module the component runtime tests register and create.
add_library(platform_testmodule MODULE ${CMAKE_CURRENT_LIST_DIR}/testmodule/test_module.cpp)
target_link_libraries(platform_testmodule PRIVATE platform_core)
target_include_directories(platform_testmodule PRIVATE ${CMAKE_CURRENT_LIST_DIR}/testmodule)
set_target_properties(platform_testmodule PROPERTIES CXX_VISIBILITY_PRESET hidden)
target_include_directories(platform_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/testmodule)
target_compile_definitions(platform_tests PRIVATE
  PLAT_TEST_MODULE="$<TARGET_FILE:platform_testmodule>"
  PLAT_REGSVR="$<TARGET_FILE:regsvr>")
add_dependencies(platform_tests platform_testmodule regsvr)
