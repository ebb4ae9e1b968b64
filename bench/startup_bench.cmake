# startup_bench: time from process start to the main window's first paint, and
# the peak memory, over a store of 10,000 notes; run by hand, never as a test.
add_executable(startup_bench ${CMAKE_CURRENT_LIST_DIR}/startup_bench.cpp)
find_package(SQLite3 REQUIRED)
target_link_libraries(startup_bench PRIVATE bq_app SQLite::SQLite3 Qt6::Widgets)
