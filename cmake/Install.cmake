# What `cmake --install <build> --prefix <X>` puts where (GNU places): the programs in bin, the
# shared libraries they and the plug-ins load in lib, the plug-in modules (what the build puts
# in <build>/plugins) in lib/vexo/plugins, the data (standard components database, life-cycle
# database, Climate folder, template parts, the example project) in share/vexo, and the desktop
# entries, MIME types and icons in share. Every binary finds the libraries relative to itself
# ($ORIGIN), and the programs find the data relative to themselves (plat::DataDir), so the tree
# can be moved.

set(vexo_installed_programs Vexo VexoCLI VexoBatch Cadora VexoHelp importepw regsvr zandb_make)

# Every target of a folder and its subfolders.
function(vexo_all_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(d ${subdirs})
    vexo_all_targets(${d} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The project's shared libraries that the given targets load, directly or through others.
function(vexo_shared_libraries out)
  set(seen "")
  set(todo ${ARGN})
  while(todo)
    list(POP_FRONT todo t)
    if(NOT TARGET ${t})
      continue()
    endif()
    get_target_property(aliased ${t} ALIASED_TARGET)
    if(aliased)
      set(t ${aliased})
    endif()
    get_target_property(imported ${t} IMPORTED)
    if(imported OR t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${t})
    foreach(prop LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(libs ${t} ${prop})
      foreach(l ${libs})
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" l "${l}")
        if(TARGET ${l})
          list(APPEND todo ${l})
        endif()
      endforeach()
    endforeach()
  endwhile()
  set(shared "")
  foreach(t ${seen})
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "SHARED_LIBRARY")
      list(APPEND shared ${t})
    endif()
  endforeach()
  set(${out} ${shared} PARENT_SCOPE)
endfunction()

# The runtime search path of a binary that lies in `from` once installed and in `build_from`
# (a folder of the build tree) before: both anchored at $ORIGIN, so the same path serves both
# trees. CMake would otherwise give the build tree's binaries an absolute path padded with empty
# entries (room for the later rewrite), and an empty entry means the working folder: a library
# planted there would be loaded.
function(vexo_origin_rpath from build_from out)
  set(paths "")
  foreach(pair "/prefix/${from}|/prefix/${CMAKE_INSTALL_LIBDIR}" "${build_from}|${CMAKE_LIBRARY_OUTPUT_DIRECTORY}")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 a)
    list(GET pair 1 b)
    file(RELATIVE_PATH rel ${a} ${b})
    string(REGEX REPLACE "/$" "" rel "${rel}")
    if(rel STREQUAL "")
      list(APPEND paths "$ORIGIN")
    else()
      list(APPEND paths "$ORIGIN/${rel}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES paths)
  set(${out} "${paths}" PARENT_SCOPE)
endfunction()

set(programs "")
foreach(p ${vexo_installed_programs})
  if(TARGET ${p})
    list(APPEND programs ${p})
  endif()
endforeach()
vexo_all_targets(${CMAKE_SOURCE_DIR} all_targets)
set(plugins "")
foreach(t ${all_targets})
  get_target_property(type ${t} TYPE)
  get_target_property(folder ${t} LIBRARY_OUTPUT_DIRECTORY)
  if(type STREQUAL "MODULE_LIBRARY" AND folder STREQUAL "${CMAKE_BINARY_DIR}/plugins")
    list(APPEND plugins ${t})
  endif()
endforeach()
vexo_shared_libraries(libraries ${programs} ${plugins})

if(programs)
  vexo_origin_rpath(${CMAKE_INSTALL_BINDIR} ${CMAKE_RUNTIME_OUTPUT_DIRECTORY} rpath)
  set_target_properties(${programs} PROPERTIES INSTALL_RPATH "${rpath}" BUILD_WITH_INSTALL_RPATH ON)
  install(TARGETS ${programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(libraries)
  vexo_origin_rpath(${CMAKE_INSTALL_LIBDIR} ${CMAKE_LIBRARY_OUTPUT_DIRECTORY} rpath)
  set_target_properties(${libraries} PROPERTIES INSTALL_RPATH "${rpath}" BUILD_WITH_INSTALL_RPATH ON)
  install(TARGETS ${libraries} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()
if(plugins)
  vexo_origin_rpath(${VEXO_INSTALL_PLUGINDIR} ${CMAKE_BINARY_DIR}/plugins rpath)
  set_target_properties(${plugins} PROPERTIES INSTALL_RPATH "${rpath}" BUILD_WITH_INSTALL_RPATH ON)
  install(TARGETS ${plugins} LIBRARY DESTINATION ${VEXO_INSTALL_PLUGINDIR})
endif()

# The data, where plat::DataDir finds it.
if(TARGET ZanDB5_standard_database)
  install(FILES ${ZANDB5_STANDARD_DATABASE} DESTINATION ${VEXO_INSTALL_DATADIR})
endif()
if(TARGET Ecorb_database)
  install(FILES ${ECORB_DATABASE} DESTINATION ${VEXO_INSTALL_DATADIR})
endif()
if(TARGET synthetic_weather)
  # The weather files the runs read; the text data and its conversion definition (which names
  # the build tree) stay behind.
  # Synthetic.dxy: the same year under the name projects saved before the rename still give.
  install(DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/Climate DESTINATION ${VEXO_INSTALL_DATADIR}
          FILES_MATCHING PATTERN "*.dry" PATTERN "Synthetic.dxy")
endif()
# The example project, beside the standard database that it names.
install(FILES ${CMAKE_SOURCE_DIR}/examples/office.zan DESTINATION ${VEXO_INSTALL_DATADIR})
if(TARGET Vexo)
  file(GLOB templates ${CMAKE_SOURCE_DIR}/app/shell/templates/*.stp)
  install(FILES ${templates} DESTINATION ${VEXO_INSTALL_DATADIR})
endif()

# The desktop: a menu entry per program with windows, the file types they open, their icons.
set(desktop ${CMAKE_SOURCE_DIR}/app/desktop)
set(icon_Vexo ${CMAKE_SOURCE_DIR}/app/shell/art/vexo.svg)
set(icon_VexoBatch ${desktop}/vexobatch.svg)
set(icon_Cadora ${desktop}/cadora.svg)
foreach(p Vexo VexoBatch Cadora)
  if(TARGET ${p})
    string(TOLOWER ${p} name)
    install(FILES ${desktop}/${name}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${icon_${p}} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  endif()
endforeach()
install(FILES ${desktop}/vexo-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME vexo.xml)

# The test of the installed tree: installs into a temporary prefix and runs the programs there.
if(VEXO_TESTS AND TARGET VexoCLI AND TARGET Vexo AND TARGET VexoFht AND TARGET ZanFixtures)
  vexo_add_tests(Install SOURCES ${CMAKE_SOURCE_DIR}/tests/test_install.cpp
                 LIBS ZanMdl5 Koda platform_core platform_testing)
  target_compile_definitions(Install_tests PRIVATE
    VEXO_CMAKE="${CMAKE_COMMAND}" VEXO_BUILD_DIR="${CMAKE_BINARY_DIR}" VEXO_VERSION="${PROJECT_VERSION}"
    VEXO_EXAMPLE_DIR="${CMAKE_SOURCE_DIR}/examples"
    VEXO_INSTALL_BINDIR="${CMAKE_INSTALL_BINDIR}" VEXO_INSTALL_LIBDIR="${CMAKE_INSTALL_LIBDIR}"
    VEXO_INSTALL_PLUGINDIR="${VEXO_INSTALL_PLUGINDIR}" VEXO_INSTALL_DATADIR="${VEXO_INSTALL_DATADIR}"
    VEXO_INSTALL_SHAREDIR="${CMAKE_INSTALL_DATADIR}")
  # Everything installed is built before the test runs.
  add_dependencies(Install_tests ${programs} ${plugins} ${libraries})
  foreach(t ZanDB5_standard_database Ecorb_database synthetic_weather)
    if(TARGET ${t})
      add_dependencies(Install_tests ${t})
    endif()
  endforeach()
endif()
