# Scenes of every modelling mode, converted by brennik and compiled by the
# two real Quake map compilers kept beside the project; tests skip where a
# compiler or assimp is absent. qbsp_helper comes from qbsp.cmake, which is
# included after this file: CMake resolves the target when it generates.
if(CMAKE_CROSSCOMPILING)
  return()
endif()
add_executable(compile_tests ${CMAKE_CURRENT_LIST_DIR}/compile_test.cpp)
target_link_libraries(compile_tests PRIVATE qbsp_helper GTest::gtest_main)

target_compile_definitions(compile_tests PRIVATE
  MODES_3DS="${PROJECT_SOURCE_DIR}/examples/modes.3ds"
  MAKE_MODES_EXE="$<TARGET_FILE:make_modes>")
add_dependencies(compile_tests make_modes)
gtest_discover_tests(compile_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600 COST 10)
