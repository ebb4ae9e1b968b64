# session_bench: the meeting session's live-transcript updates and final save over a 3-hour meeting.
add_executable(session_bench ${CMAKE_CURRENT_LIST_DIR}/session_bench.cpp)
target_include_directories(session_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(session_bench PRIVATE bq_session Qt6::Core)
