# recovery_search_bench: the start's search of the recording folders for chunks
# left untranscribed, over 1,000 to 5,000 finished recordings, and the store's
# look-up of the meetings they name; run by hand, never as a test.
add_executable(recovery_search_bench ${CMAKE_CURRENT_LIST_DIR}/recovery_search_bench.cpp)
find_package(SQLite3 REQUIRED)
target_link_libraries(recovery_search_bench PRIVATE bq_session SQLite::SQLite3 Qt6::Core)
