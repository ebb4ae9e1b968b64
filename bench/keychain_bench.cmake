# keychain_bench: the longest main-thread stall that the provider keychain causes,
# with the test keyring and with a Secret Service that hangs. Run inside
# scripts/with-test-services.
add_executable(keychain_bench ${CMAKE_CURRENT_LIST_DIR}/keychain_bench.cpp)
target_link_libraries(keychain_bench PRIVATE bq_ai bq_test_support Qt6::Core)
