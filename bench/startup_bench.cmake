# startup_bench: time from process start to the main window's first paint, and
# the peak memory, over a store of 10,000 notes; run by hand, never as a test.
add_executable(startup_bench ${CMAKE_CURRENT_LIST_DIR}/startup_bench.cpp)
target_link_libraries(startup_bench PRIVATE bq_app bq_test_support Qt6::Widgets)
