# Prints, after ctest's own summary, one line for each test group that
# cannot run on this machine, with what to install, and then one apt-get
# line for all of it. ctest runs it after the tests (CTEST_CUSTOM_POST_TEST,
# written by tests/CMakeLists.txt). Every need is checked here on its own,
# whether or not the group that needs it was built, so that installing what
# it names leaves nothing to find on the next run.
#
#   cmake -DFACTS=BUILD/tests/test_needs_facts.cmake -P cmake/test_needs.cmake
#
# FACTS sets, from the configure step:
#   BRENNIK_SKIPPED_GROUPS  "group|package|reason" for each group left out
#                           of the build (brennik_skipped_group)
#   BRENNIK_QBSP_TOOLS      the map compilers' directory
# The checks made here mirror those of the tests when they run:
# e2e::find_program("assimp"), package_files() of oracle_real.cpp and
# find_missing() of qbsp.cpp.
include(${FACTS})

set(lines)
set(packages)
# A line of the summary, from its pieces; and the package it names, if any.
function(need package)
  string(CONCAT line ${ARGN})
  set(lines ${lines} "${line}" PARENT_SCOPE)
  if(package)
    set(packages ${packages} ${package} PARENT_SCOPE)
  endif()
endfunction()

foreach(entry IN LISTS BRENNIK_SKIPPED_GROUPS)
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 group)
  list(GET entry 1 package)
  list(GET entry 2 reason)
  need(${package} "${group}: ${reason} (apt-get install -y ${package})")
endforeach()

# assimp-testmodels: the real scene files of oracle_tests' RealFile cases.
execute_process(COMMAND dpkg -L assimp-testmodels RESULT_VARIABLE rc OUTPUT_VARIABLE files
                ERROR_QUIET)
if(NOT rc EQUAL 0 OR NOT files MATCHES "\\.3[dD][sS]\n")
  need(assimp-testmodels "oracle_tests' real scene files (AssimpTestModels/RealFile): "
       "no assimp-testmodels (apt-get install -y assimp-testmodels)")
endif()

# assimp-utils: the scenes that assimp's 3DS exporter writes.
find_program(assimp_exe assimp NO_CACHE)
if(NOT assimp_exe)
  need(assimp-utils "the scenes of assimp's exporter (cases named *needs_assimp_utils): "
       "assimp not found (apt-get install -y assimp-utils)")
endif()

# The two map compilers, each started once without arguments: it prints its
# usage, unless it is absent or a shared library is missing.
set(qbsp_id "id-Software/Quake-Tools, qutils/QBSP")
set(qbsp_ericw "ericwa/ericw-tools 2.0.0-alpha11")
foreach(compiler id ericw)
  set(exe "${BRENNIK_QBSP_TOOLS}/qbsp-${compiler}/qbsp")
  set(cases "the ${compiler} map compiler's cases (named *${compiler}_skipped_*)")
  if(NOT EXISTS "${exe}")
    need("" "${cases}: no ${exe} (build it from the sources of ${qbsp_${compiler}}, "
         "or configure with -DBRENNIK_QBSP_TOOLS=DIR, DIR holding qbsp-id/qbsp and "
         "qbsp-ericw/qbsp)")
    continue()
  endif()
  execute_process(COMMAND "${exe}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out
                  TIMEOUT 20 WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  if(out MATCHES "libtbb")
    need(libtbb12 "${cases}: ${exe} needs libtbb12 (apt-get install -y libtbb12)")
  elseif(NOT out MATCHES "usage")
    string(REGEX REPLACE "\n.*" "" out "${out}")
    need("" "${cases}: ${exe} does not start: ${rc} ${out}")
  endif()
endforeach()

if(lines)
  message("\nTest groups that cannot run on this machine, and what they need:")
  foreach(line IN LISTS lines)
    message("  ${line}")
  endforeach()
  if(packages)
    list(JOIN packages " " packages)
    message("To run them all: apt-get install -y ${packages}"
            "  (then configure, build and test again)")
  endif()
endif()
