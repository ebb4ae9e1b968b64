# bq_write_moc_wrapper(<moc> <check> <wrapper>)
# Writes <wrapper>, the program AUTOMOC runs as moc: it drops the -I options,
# stops when <check> finds that the file moc reads depends on a macro moc then
# can't see (cmake/check_moc_input.py), and runs <moc>. The text names the
# contents of <moc> and <check> by their hashes, so that a new moc (an update
# of Qt in place) or a new check rewrites the wrapper: AUTOMOC compares its
# outputs with the wrapper's time and runs it again on every file. A wrapper
# whose text would not change is left as it is, with its time.
# Also runs in script mode (tests/checks).
function(bq_write_moc_wrapper moc check wrapper)
    file(SHA256 ${moc} moc_hash)
    file(SHA256 ${check} check_hash)
    file(CONFIGURE OUTPUT ${wrapper}.in CONTENT [=[#!/bin/sh
# moc as AUTOMOC runs it, less the include directories (cmake/MocWithoutIncludes.cmake).
# moc: @moc@ (SHA-256 @moc_hash@)
# check: @check@ (SHA-256 @check_hash@)
for argument do
    shift
    case $argument in -I*) ;; *) set -- "$@" "$argument" ;; esac
    read=$argument
done
# Only a file with preprocessor conditions can read differently without the include directories.
if grep -Eq '^[[:space:]]*#[[:space:]]*(if|elif)' "$read"; then
    "@check@" "$@" || exit 1
fi
exec "@moc@" "$@"
]=] @ONLY)
    file(CHMOD ${wrapper}.in PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
        WORLD_READ WORLD_EXECUTE)
    file(COPY_FILE ${wrapper}.in ${wrapper} ONLY_IF_DIFFERENT)
endfunction()
