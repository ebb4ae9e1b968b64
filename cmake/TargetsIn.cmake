# bq_targets_in(<folder> <variable>)
# Sets <variable> to the programs and libraries made in <folder> and in the
# folders below it, so that a rule for a whole tree also covers what is added
# to it later. <folder> need not have a CMakeLists.txt of its own (src/ui).
function(bq_targets_in folder variable)
    bq_targets_below(${PROJECT_SOURCE_DIR} ${folder} found)
    set(${variable} ${found} PARENT_SCOPE)
endfunction()

# The targets of <directory> and the directories it adds, those in <folder> only.
function(bq_targets_below directory folder variable)
    set(found)
    string(FIND "${directory}/" "${folder}/" at)
    if(at EQUAL 0)
        get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target IN LISTS targets)
            get_target_property(type ${target} TYPE)
            if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY)$")
                list(APPEND found ${target})
            endif()
        endforeach()
    endif()
    get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
    foreach(subdirectory IN LISTS subdirectories)
        bq_targets_below(${subdirectory} ${folder} below)
        list(APPEND found ${below})
    endforeach()
    set(${variable} ${found} PARENT_SCOPE)
endfunction()
