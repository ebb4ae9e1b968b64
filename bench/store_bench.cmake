# Notes store figures on a large database; run by hand, never as a test.
add_executable(store_bench ${CMAKE_CURRENT_LIST_DIR}/store_bench.cpp)
find_package(SQLite3 REQUIRED)
target_link_libraries(store_bench PRIVATE bq_store SQLite::SQLite3 Qt6::Core)
