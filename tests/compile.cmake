# Scenes of every modelling mode, converted by brennik and compiled by the
# two real Quake map compilers kept beside the project; tests skip where a
# compiler or assimp is absent.
add_executable(compile_tests
  ${CMAKE_CURRENT_LIST_DIR}/compile_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qbsp.cpp)
target_link_libraries(compile_tests PRIVATE e2e_harness GTest::gtest_main)
target_compile_definitions(compile_tests PRIVATE
  QBSP_TOOLS="${PROJECT_SOURCE_DIR}/../shared/tools")
gtest_discover_tests(compile_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
