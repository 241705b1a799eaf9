# The Quake map compilers of the shared tools directory, run on brennik's
# maps. The compilers are Linux programs, so these tests are part of the
# native build only. Where a compiler is absent or cannot start, its tests
# skip and say why.
if(CMAKE_CROSSCOMPILING)
  return()
endif()

get_filename_component(brennik_tools_default "${PROJECT_SOURCE_DIR}/../shared/tools" ABSOLUTE)
set(BRENNIK_QBSP_TOOLS "${brennik_tools_default}" CACHE PATH
    "Directory holding qbsp-id/qbsp and qbsp-ericw/qbsp")

# The helper: a scratch quake/id1/maps tree, a WAD2 file of the map's
# textures, a compiler run and the lines of its output that report trouble.
add_library(qbsp_helper STATIC ${CMAKE_CURRENT_LIST_DIR}/qbsp.cpp)
target_include_directories(qbsp_helper PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(qbsp_helper PRIVATE BRENNIK_QBSP_TOOLS="${BRENNIK_QBSP_TOOLS}")
target_link_libraries(qbsp_helper PUBLIC e2e_harness)

add_executable(room_compile_tests ${CMAKE_CURRENT_LIST_DIR}/room_compile.cpp)
target_link_libraries(room_compile_tests PRIVATE qbsp_helper GTest::gtest_main)
target_compile_definitions(room_compile_tests PRIVATE
  ROOM_3DS="${PROJECT_SOURCE_DIR}/examples/room.3ds")
# Listed at test time: the case names say which compiler cannot run, and
# that can change after the build (libtbb12 installed).
gtest_discover_tests(room_compile_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                     PROPERTIES TIMEOUT 180 COST 10)
