# Meeting detection's poll against the test sound server and a private X display.
add_executable(detection_bench ${CMAKE_CURRENT_LIST_DIR}/detection_bench.cpp)
target_link_libraries(detection_bench PRIVATE bq_session bq_test_support Qt6::Test)
