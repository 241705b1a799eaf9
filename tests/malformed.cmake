# The malformed-input table: its own executable, run on the real binary.
add_executable(e2e_malformed e2e_malformed.cpp)
target_link_libraries(e2e_malformed PRIVATE e2e_harness GTest::gtest_main)
gtest_discover_tests(e2e_malformed DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120 COST 10)
