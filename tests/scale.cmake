# File positions past 2 GiB: scenes with a 2.5 GB skipped chunk in front of
# their objects, written as sparse files in a temporary directory.
add_executable(scale_tests scale/scale_test.cpp)
target_link_libraries(scale_tests PRIVATE e2e_harness GTest::gtest_main)
gtest_discover_tests(scale_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
