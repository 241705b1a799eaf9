# Scenes of every modelling mode, converted by brennik and compiled by the
# two real Quake map compilers kept beside the project; tests skip where a
# compiler or assimp is absent. qbsp_helper comes from qbsp.cmake, which is
# included after this file: CMake resolves the target when it generates.
if(CMAKE_CROSSCOMPILING)
  return()
endif()
add_executable(compile_tests ${CMAKE_CURRENT_LIST_DIR}/compile_test.cpp)
target_link_libraries(compile_tests PRIVATE qbsp_helper GTest::gtest_main)
gtest_discover_tests(compile_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
