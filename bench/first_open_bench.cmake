# The first meeting opened after each launch over a large notes file; run by hand, never as a test.
add_executable(first_open_bench ${CMAKE_CURRENT_LIST_DIR}/first_open_bench.cpp)
find_package(SQLite3 REQUIRED)
target_link_libraries(first_open_bench PRIVATE bq_store SQLite::SQLite3 Qt6::Core)
