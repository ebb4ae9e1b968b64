# settings_bench: main-thread time of a burst of settings changes and the time
# until the settings file holds the last one, on a quiet and on a busy disk.
# Run by hand, never as a test.
add_executable(settings_bench ${CMAKE_CURRENT_LIST_DIR}/settings_bench.cpp)
target_link_libraries(settings_bench PRIVATE bq_platform Qt6::Core)
