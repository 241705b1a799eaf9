# Counts that claim more records than their chunks hold: exact output,
# error order, and about 1 MB of each shape within a generous time limit.
add_executable(e2e_slow e2e_slow.cpp)
target_link_libraries(e2e_slow PRIVATE e2e_harness GTest::gtest_main)
gtest_discover_tests(e2e_slow DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120 COST 10)
