# The on-device speech engine through its worker process, with the scripted test models.
add_executable(engine_bench ${CMAKE_CURRENT_LIST_DIR}/engine_bench.cpp)
target_link_libraries(engine_bench PRIVATE bq_speech bq_test_support Qt6::Test)
target_compile_definitions(engine_bench PRIVATE
    BQ_SPEECH_FIXTURE_SCRIPT="${PROJECT_SOURCE_DIR}/tests/speech/make_speech_fixtures.py")
