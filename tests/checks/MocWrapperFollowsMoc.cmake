# The moc wrapper is rewritten, with a new time, when the moc it runs changes
# (an update of Qt in place, even one that gives moc an older time), and is left
# as it is, with its time, when nothing changed: AUTOMOC runs moc again on
# every file exactly when the wrapper is newer than its outputs.
# cmake -DSOURCE=<source folder> -DFOLDER=<scratch folder> -P MocWrapperFollowsMoc.cmake

include(${SOURCE}/cmake/MocWrapper.cmake)
file(REMOVE_RECURSE ${FOLDER})
set(moc ${FOLDER}/moc)
set(check ${SOURCE}/cmake/check_moc_input.py)
set(wrapper ${FOLDER}/moc-without-includes)

# bq_age(<file>): gives the file a time long past, as an older build left it.
function(bq_age file)
    execute_process(COMMAND touch -d "2001-01-01 00:00:00" ${file} COMMAND_ERROR_IS_FATAL ANY)
endfunction()

function(bq_expect_wrapper_rewritten expected)
    file(TIMESTAMP ${wrapper} time "%Y")
    if(expected AND time STREQUAL "2001")
        message(FATAL_ERROR "The wrapper was not rewritten after moc changed")
    elseif(NOT expected AND NOT time STREQUAL "2001")
        message(FATAL_ERROR "The wrapper was rewritten though moc did not change")
    endif()
endfunction()

file(WRITE ${moc} "moc 6.4.2\n")
bq_write_moc_wrapper(${moc} ${check} ${wrapper})
file(READ ${wrapper} first)
bq_age(${wrapper})
bq_write_moc_wrapper(${moc} ${check} ${wrapper})
bq_expect_wrapper_rewritten(FALSE)

# The same size, and an older time than the wrapper's: only the contents differ.
file(WRITE ${moc} "moc 6.4.3\n")
bq_age(${moc})
bq_write_moc_wrapper(${moc} ${check} ${wrapper})
bq_expect_wrapper_rewritten(TRUE)
file(READ ${wrapper} second)
if(first STREQUAL second)
    message(FATAL_ERROR "The wrapper's text does not follow moc's contents")
endif()
