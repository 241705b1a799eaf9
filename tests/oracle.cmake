# Real and lib3ds-written scene files, converted and compared with what an
# independent reader built on lib3ds (1.3 API) says they hold. Without
# lib3ds, one placeholder test reports the group as skipped. lib3ds is
# Linux's here, so the Windows cross build leaves the group out.
if(CMAKE_CROSSCOMPILING)
  message(STATUS "The lib3ds oracle tests are part of the native build only")
  return()
endif()

find_path(LIB3DS_INCLUDE_DIR lib3ds/file.h)
find_library(LIB3DS_LIBRARY NAMES 3ds 3ds-1)

if(NOT LIB3DS_INCLUDE_DIR OR NOT LIB3DS_LIBRARY)
  brennik_skipped_group(oracle_tests lib3ds-dev "lib3ds 1.3 not found")
  return()
endif()

add_library(oracle_lib STATIC
  ${CMAKE_CURRENT_LIST_DIR}/oracle/scan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/oracle/oracle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/oracle/scenes.cpp)
target_include_directories(oracle_lib PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_include_directories(oracle_lib SYSTEM PUBLIC ${LIB3DS_INCLUDE_DIR})
target_link_libraries(oracle_lib PUBLIC ${LIB3DS_LIBRARY} chunk_tags brennik_warnings)

add_executable(oracle_tests
  ${CMAKE_CURRENT_LIST_DIR}/oracle/oracle_real.cpp
  ${CMAKE_CURRENT_LIST_DIR}/oracle/oracle_written.cpp
  ${CMAKE_CURRENT_LIST_DIR}/oracle/oracle_handmade.cpp)
target_link_libraries(oracle_tests PRIVATE oracle_lib e2e_harness GTest::gtest_main)
# The package's file list is read when the tests are listed, so list them
# at test time: a package installed after the build is still found.
gtest_discover_tests(oracle_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
