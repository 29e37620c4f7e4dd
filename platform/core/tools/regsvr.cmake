# Registers or unregisters an in-process server module.
add_executable(regsvr ${CMAKE_CURRENT_LIST_DIR}/regsvr.cpp)
target_link_libraries(regsvr PRIVATE platform_core)
