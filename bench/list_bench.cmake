# Meetings list figures over a large notes file, offscreen; run by hand, never as a test.
add_executable(list_bench ${CMAKE_CURRENT_LIST_DIR}/list_bench.cpp)
target_include_directories(list_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
find_package(SQLite3 REQUIRED)
target_link_libraries(list_bench PRIVATE bq_ui_meetings SQLite::SQLite3 Qt6::Widgets)
