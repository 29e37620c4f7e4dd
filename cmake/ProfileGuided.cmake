# Profile-guided optimisation of the engine and the command-line runner (tools/build makes both
# stages; VEXO_PGO=0 there builds without). Branch weights, inlining and code layout follow the
# counts of training runs; no option that changes the arithmetic is involved.
#
# VEXO_PGO_GENERATE=<folder>: an instrumented build; each run of its programs adds its counts to
#   the profiles in <folder>.
# VEXO_PGO_USE=<folder>: the libraries the runner executes are compiled with the profiles in
#   <folder>, named for this build's object files (tools/build renames them), and compiled again
#   whenever <folder>/stamp is touched.
set(VEXO_PGO_GENERATE "" CACHE PATH "Instrumented build: training runs write their profiles into this folder")
set(VEXO_PGO_USE "" CACHE PATH "Optimise the engine and the runner with the profiles in this folder")

# Profiles come from g++'s instrumentation and serve a release build without sanitizers.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_BUILD_TYPE STREQUAL "Release" AND NOT VEXO_SANITIZE
   AND NOT VEXO_FUZZ)
  set(VEXO_PGO_ABLE ON CACHE INTERNAL "The profile-guided build is possible in this configuration")
else()
  set(VEXO_PGO_ABLE OFF CACHE INTERNAL "The profile-guided build is possible in this configuration")
endif()

if(VEXO_PGO_GENERATE AND VEXO_PGO_ABLE)
  add_compile_options(-fprofile-generate=${VEXO_PGO_GENERATE})
  add_link_options(-fprofile-generate=${VEXO_PGO_GENERATE})
endif()

# The targets of the runner's process: what the training runs execute.
set(VEXO_PGO_TARGETS platform_core platform_db platform_xml Koda Geom5 ZanMdl5 ZanDB5 Qorn5 VexoRunner VexoCLI)

# ccache does not cache a compile with -fprofile-partial-training, so the runner's targets are
# compiled without it in both stages: the instrumented and the optimised compile must see the
# sources under the same names (ccache may shorten them), or the functions of anonymous
# namespaces lose their profiles.
function(vexo_profile_direct_compile)
  foreach(t ${VEXO_PGO_TARGETS})
    if(TARGET ${t})
      set_target_properties(${t} PROPERTIES CXX_COMPILER_LAUNCHER "" C_COMPILER_LAUNCHER "")
    endif()
  endforeach()
endfunction()

function(vexo_profile_use)
  if(VEXO_PGO_GENERATE AND VEXO_PGO_ABLE)
    vexo_profile_direct_compile()
  endif()
  if(NOT VEXO_PGO_USE OR NOT VEXO_PGO_ABLE OR VEXO_PGO_GENERATE)
    return()
  endif()
  vexo_profile_direct_compile()
  file(MAKE_DIRECTORY ${VEXO_PGO_USE})
  if(NOT EXISTS ${VEXO_PGO_USE}/stamp)
    file(TOUCH ${VEXO_PGO_USE}/stamp)
  endif()
  # Functions the training never reached are optimised as without profiles.
  foreach(t ${VEXO_PGO_TARGETS})
    if(NOT TARGET ${t})
      continue()
    endif()
    # A build started without tools/build may meet profiles older than the sources: g++ then
    # leaves the changed functions without profile, as it does for functions never run.
    target_compile_options(${t} PRIVATE -fprofile-use=${VEXO_PGO_USE} -fprofile-partial-training
                                        -Wno-missing-profile -Wno-coverage-mismatch)
    target_link_options(${t} PRIVATE -fprofile-use=${VEXO_PGO_USE} -fprofile-partial-training)
    get_target_property(sources ${t} SOURCES)
    get_target_property(dir ${t} SOURCE_DIR)
    list(TRANSFORM sources PREPEND ${dir}/ REGEX "^[^/]")
    set_source_files_properties(${sources} DIRECTORY ${dir} PROPERTIES OBJECT_DEPENDS ${VEXO_PGO_USE}/stamp)
  endforeach()
endfunction()
