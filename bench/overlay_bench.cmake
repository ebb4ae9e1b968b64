# overlay_bench: the floating bar and its open live transcript through a 3-hour meeting, one result at a time.
add_executable(overlay_bench ${CMAKE_CURRENT_LIST_DIR}/overlay_bench.cpp)
target_include_directories(overlay_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(overlay_bench PRIVATE bq_ui_meeting bq_session Qt6::Widgets)
