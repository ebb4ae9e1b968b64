# recording_bench: a meeting recorded with on-device Whisper; CPU of the app and of the speech worker.
add_executable(recording_bench ${CMAKE_CURRENT_LIST_DIR}/recording_bench.cpp)
target_include_directories(recording_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(recording_bench PRIVATE bq_transcription bq_speech bq_audio bq_test_support Qt6::Test)
target_compile_definitions(recording_bench PRIVATE
    BQ_SPEECH_FIXTURE_SCRIPT="${PROJECT_SOURCE_DIR}/tests/speech/make_speech_fixtures.py")
