# capture_bench: records through the sound server and prints CPU, memory and lost audio.
add_executable(capture_bench ${CMAKE_CURRENT_LIST_DIR}/capture_bench.cpp)
target_link_libraries(capture_bench PRIVATE bq_audio Qt6::Core)
