# store_checks_bench: four moments a user meets over a long history (Ctrl+R to
# recording, Ctrl+Q to gone, Stop to the final texts stored, a short meeting's
# quit), timed on the built program over stores of 0 to 50,000 notes; run by
# hand inside scripts/with-test-services, never as a test.
add_executable(store_checks_bench ${CMAKE_CURRENT_LIST_DIR}/store_checks_bench.cpp)
target_link_libraries(store_checks_bench PRIVATE bq_desktop_run bq_store SQLite::SQLite3)
add_dependencies(store_checks_bench BrindleQuorum)
target_include_directories(store_checks_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/app)
target_compile_definitions(store_checks_bench PRIVATE
    BQ_SPEECH_FIXTURE_SCRIPT="${PROJECT_SOURCE_DIR}/tests/speech/make_speech_fixtures.py")
