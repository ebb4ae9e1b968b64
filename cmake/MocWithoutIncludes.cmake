# AUTOMOC runs moc without the include directories: moc reads every header a
# file includes, for their macros only, and that is nearly all of its time
# (0.45 s against 0.01 s for a screen's header). Our classes need no macro
# from those headers: the generated code is the same, but for the includes
# that Qt's own headers ask moc to add for their own classes' properties
# (Q_MOC_INCLUDE). A type that our generated code needs complete and the
# header does not include is a compile error, never a silent change.
# What moc without them would read differently is a condition on a macro that
# a header defines (Q_OS_LINUX, QT_VERSION): the wrapper stops the build on
# such a condition in a file moc reads (check_moc_input.py).
# The real moc is run by a wrapper that drops the -I options.

get_target_property(BQ_MOC Qt6::moc IMPORTED_LOCATION)
if(NOT BQ_MOC)
    get_target_property(BQ_MOC_CONFIGURATIONS Qt6::moc IMPORTED_CONFIGURATIONS)
    list(GET BQ_MOC_CONFIGURATIONS 0 BQ_MOC_CONFIGURATION)
    get_target_property(BQ_MOC Qt6::moc IMPORTED_LOCATION_${BQ_MOC_CONFIGURATION})
endif()
# The wrapper names the real moc by its contents, and configuring again, which
# scripts/build does on every build, rewrites it when they change. moc is also
# a configure dependency, for a build run by hand: Ninja configures again when
# moc is newer than its build file (not when a package installs it with an
# older time: configuring again then, as scripts/build does, is what sees it).
include(${CMAKE_CURRENT_LIST_DIR}/MocWrapper.cmake)
set(BQ_MOC_WRAPPER ${PROJECT_BINARY_DIR}/moc-without-includes)
set(BQ_MOC_CHECK ${CMAKE_CURRENT_LIST_DIR}/check_moc_input.py)
bq_write_moc_wrapper(${BQ_MOC} ${BQ_MOC_CHECK} ${BQ_MOC_WRAPPER})
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${BQ_MOC} ${BQ_MOC_CHECK})

bq_targets_in(${PROJECT_SOURCE_DIR} BQ_MOC_TARGETS)
foreach(target IN LISTS BQ_MOC_TARGETS)
    get_target_property(automoc ${target} AUTOMOC)
    if(automoc)
        set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE ${BQ_MOC_WRAPPER})
    endif()
endforeach()
