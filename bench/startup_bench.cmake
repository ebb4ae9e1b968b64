# startup_bench: first paint, rows painted, longest main-thread stall, peak and
# idle memory, and the check for damage (its end, its CPU and wall time) over
# stores of 1,000 to 50,000 notes; run by hand, never as a test.
add_executable(startup_bench ${CMAKE_CURRENT_LIST_DIR}/startup_bench.cpp)
target_link_libraries(startup_bench PRIVATE bq_app bq_test_support Qt6::Widgets SQLite::SQLite3)
