# transcription_bench: 60 chunks through the transcription service, on-device (scripted
# recognizer) and cloud (local endpoint); prints latency, main-thread work and memory.
add_executable(transcription_bench ${CMAKE_CURRENT_LIST_DIR}/transcription_bench.cpp)
target_include_directories(transcription_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/transcription)
target_link_libraries(transcription_bench PRIVATE bq_transcription bq_test_support Qt6::Core Qt6::Network)
