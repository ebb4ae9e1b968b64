# Unity builds: the program's libraries compile their sources a batch at a
# time, one object per batch, so that the Qt and standard headers, which are
# most of an object's cost, are parsed once per batch instead of once per file.
# The tests' and benchmarks' programs are a file or two each and stay as they are.
#
# A file's helpers in its anonymous namespace share the batch with the other
# files' helpers, so they need names of their own; a clash stops the build.
# -DBQ_UNITY_BUILD=OFF compiles file by file.

option(BQ_UNITY_BUILD "Compile the program's libraries in batches of sources" ON)
set(BQ_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per object in a unity build")

if(BQ_UNITY_BUILD)
    bq_targets_in(${PROJECT_SOURCE_DIR}/src BQ_UNITY_TARGETS)
    set_target_properties(${BQ_UNITY_TARGETS} PROPERTIES
        UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${BQ_UNITY_BATCH_SIZE})
endif()
