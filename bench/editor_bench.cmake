# editor_bench: the meeting screen opening a 3-hour meeting with 50 to 400 KB of notes, and typing into them.
add_executable(editor_bench ${CMAKE_CURRENT_LIST_DIR}/editor_bench.cpp)
target_include_directories(editor_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(editor_bench PRIVATE bq_ui_meeting bq_session Qt6::Widgets)
