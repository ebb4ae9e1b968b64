# Unity builds: the program's libraries compile their sources a group at a
# time, one object per group, so that the Qt and standard headers, which are
# most of an object's cost, are parsed once per group instead of once per file.
# The tests' and benchmarks' programs are a file or two each and stay as they are.
#
# A source's group follows from its own file name alone (a hash of it, modulo
# the target's number of groups), never from the files beside it: adding,
# removing or renaming a file changes only that file's group, so two files
# meet in one object only when an edit puts one of them there, and the build
# of that edit compiles them together. A file's helpers in its anonymous
# namespace share the group with the other files' helpers, so they need names
# of their own; a clash stops the build of the edit that makes it.
#
# -DBQ_UNITY_BUILD=OFF compiles file by file.

option(BQ_UNITY_BUILD "Compile the program's libraries in groups of sources" ON)

# Each target's number of groups, about one for every eight of its sources when
# it was set. A target not listed is one group. Changing a number regroups that
# target's sources: a deliberate edit, whose build compiles every new group.
set(BQ_UNITY_GROUPS
    bq_platform 5  bq_speech 3  bq_store 4  bq_audio 2  bq_ai 3
    bq_transcription 4  bq_session 4  bq_ui_components 3  bq_ui_meeting 7
    bq_ui_meetings 3  bq_ui_settings 4  bq_ui_onboarding 3  bq_ui_shell 2  bq_app 3)

# bq_unity_group_count(<target> <variable>): the target's number of groups.
function(bq_unity_group_count target variable)
    list(FIND BQ_UNITY_GROUPS ${target} at)
    set(count 1)
    if(at GREATER_EQUAL 0)
        math(EXPR at "${at} + 1")
        list(GET BQ_UNITY_GROUPS ${at} count)
    endif()
    set(${variable} ${count} PARENT_SCOPE)
endfunction()

# bq_unity_group_sources(<target>): puts each C++ source of the target in its group.
function(bq_unity_group_sources target)
    bq_unity_group_count(${target} groups)
    get_target_property(sources ${target} SOURCES)
    get_target_property(folder ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${folder} OUTPUT_VARIABLE file)
        # Generated sources (resources) are the build's own and compile alone.
        if(NOT file MATCHES "\\.cpp$" OR file MATCHES "^${PROJECT_BINARY_DIR}/")
            continue()
        endif()
        cmake_path(GET file FILENAME name)
        string(SHA256 digest ${name})
        string(SUBSTRING ${digest} 0 7 head)
        math(EXPR group "0x${head} % ${groups}")
        # A source two targets of one folder share has one group in both, that
        # of the target set last (the speech worker's share the library's).
        set_source_files_properties(${file} TARGET_DIRECTORY ${target}
            PROPERTIES UNITY_GROUP ${group})
    endforeach()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()

if(BQ_UNITY_BUILD)
    bq_targets_in(${PROJECT_SOURCE_DIR}/src BQ_UNITY_TARGETS)
    foreach(target IN LISTS BQ_UNITY_TARGETS)
        bq_unity_group_sources(${target})
    endforeach()
endif()
