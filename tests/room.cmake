# The example room: the committed scene matches its generator, and brennik's
# map of it has valid, sealing brushes.
add_executable(room_tests ${CMAKE_CURRENT_LIST_DIR}/room_test.cpp)
target_link_libraries(room_tests PRIVATE e2e_harness GTest::gtest_main)
target_compile_definitions(room_tests PRIVATE
  ROOM_3DS="${PROJECT_SOURCE_DIR}/examples/room.3ds"
  MAKE_ROOM_EXE="$<TARGET_FILE:make_room>")
add_dependencies(room_tests make_room)
gtest_discover_tests(room_tests DISCOVERY_TIMEOUT 60)
