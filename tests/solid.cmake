# Solid mode. unit_solid proves each decomposition exactly with GMP's
# rationals (gmpxx): without them, one placeholder test reports the group
# as skipped. solid_compile_tests compiles scenes of solid objects with the
# map compilers of the shared tools directory (qbsp.cmake's helper). Both
# are bound to Linux libraries or programs, so the Windows cross build
# leaves them out.
if(CMAKE_CROSSCOMPILING)
  message(STATUS "The solid-mode tests are part of the native build only")
  return()
endif()

find_path(GMPXX_INCLUDE_DIR gmpxx.h)
find_library(GMPXX_LIBRARY gmpxx)
find_library(GMP_LIBRARY gmp)
if(NOT GMPXX_INCLUDE_DIR OR NOT GMPXX_LIBRARY OR NOT GMP_LIBRARY)
  brennik_skipped_group(unit_solid libgmp-dev "GMP's C++ rationals (gmpxx) not found")
else()
  add_library(exact_brush STATIC ${CMAKE_CURRENT_LIST_DIR}/exact_brush.cpp)
  target_include_directories(exact_brush PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_include_directories(exact_brush SYSTEM PUBLIC ${GMPXX_INCLUDE_DIR})
  target_link_libraries(exact_brush PUBLIC modes ${GMPXX_LIBRARY} ${GMP_LIBRARY}
                        PRIVATE brennik_warnings)

  add_executable(unit_solid ${CMAKE_CURRENT_LIST_DIR}/unit_solid.cpp
                            ${PROJECT_SOURCE_DIR}/bench/closed.cpp)
  target_include_directories(unit_solid PRIVATE ${PROJECT_SOURCE_DIR}/bench)
  target_link_libraries(unit_solid PRIVATE exact_brush GTest::gtest_main brennik_warnings)
  gtest_discover_tests(unit_solid DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600 COST 10)
endif()

# Scenes of solid objects sealed in a room, compiled by both compilers.
# Listed at test time: the case names say which compiler cannot run.
add_executable(solid_compile_tests ${CMAKE_CURRENT_LIST_DIR}/solid_compile.cpp)
target_link_libraries(solid_compile_tests PRIVATE qbsp_helper modes GTest::gtest_main)
gtest_discover_tests(solid_compile_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                     PROPERTIES TIMEOUT 300 COST 10)
