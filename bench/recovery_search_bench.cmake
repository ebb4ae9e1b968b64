# recovery_search_bench: the start's search of the recording folders for chunks
# left untranscribed, over 1,000 to 5,000 finished recordings; run by hand,
# never as a test.
add_executable(recovery_search_bench ${CMAKE_CURRENT_LIST_DIR}/recovery_search_bench.cpp)
target_link_libraries(recovery_search_bench PRIVATE bq_session Qt6::Core)
