# AUTOMOC runs moc without the include directories: moc reads every header a
# file includes, for their macros only, and that is nearly all of its time
# (0.45 s against 0.01 s for a screen's header). Our classes need no macro
# from those headers: the generated code is the same, but for the includes
# that Qt's own headers ask moc to add for their own classes' properties
# (Q_MOC_INCLUDE). A type that our generated code needs complete and the
# header does not include is a compile error, never a silent change.
# The real moc is run by a wrapper that drops the -I options.

get_target_property(BQ_MOC Qt6::moc IMPORTED_LOCATION)
if(NOT BQ_MOC)
    get_target_property(BQ_MOC_CONFIGURATIONS Qt6::moc IMPORTED_CONFIGURATIONS)
    list(GET BQ_MOC_CONFIGURATIONS 0 BQ_MOC_CONFIGURATION)
    get_target_property(BQ_MOC Qt6::moc IMPORTED_LOCATION_${BQ_MOC_CONFIGURATION})
endif()
set(BQ_MOC_WRAPPER ${PROJECT_BINARY_DIR}/moc-without-includes)
file(CONFIGURE OUTPUT ${BQ_MOC_WRAPPER}.in CONTENT [=[#!/bin/sh
# moc as AUTOMOC runs it, less the include directories (cmake/MocWithoutIncludes.cmake).
for argument do
    shift
    case $argument in -I*) ;; *) set -- "$@" "$argument" ;; esac
done
exec "@BQ_MOC@" "$@"
]=] @ONLY)
file(CHMOD ${BQ_MOC_WRAPPER}.in PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# Replaced only when it changes: a newer moc makes AUTOMOC run it again on everything.
file(COPY_FILE ${BQ_MOC_WRAPPER}.in ${BQ_MOC_WRAPPER} ONLY_IF_DIFFERENT)

bq_targets_in(${PROJECT_SOURCE_DIR} BQ_MOC_TARGETS)
foreach(target IN LISTS BQ_MOC_TARGETS)
    get_target_property(automoc ${target} AUTOMOC)
    if(automoc)
        set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE ${BQ_MOC_WRAPPER})
    endif()
endforeach()
