# Textured scenes: one that assimp's 3DS exporter writes, checked texel by
# texel, and it and the mapped boxes of every mode compiled by the two map
# compilers (qbsp.cmake's helper). Bound to Linux programs, so the Windows
# cross build leaves them out; cases skip, and say why, where assimp or a
# compiler is absent.
if(CMAKE_CROSSCOMPILING)
  return()
endif()
add_executable(texture_compile_tests ${CMAKE_CURRENT_LIST_DIR}/texture_compile.cpp)
target_link_libraries(texture_compile_tests PRIVATE qbsp_helper GTest::gtest_main)
# Listed at test time: the case names say which tool cannot run.
gtest_discover_tests(texture_compile_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                     PROPERTIES TIMEOUT 300 COST 10)
