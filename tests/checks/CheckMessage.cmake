# bq_require_words(<message> [<words>...]): stops the check when the message
# a checked command printed lacks any of the words.
function(bq_require_words message)
    foreach(words IN LISTS ARGN)
        string(FIND "${message}" "${words}" at)
        if(at EQUAL -1)
            message(FATAL_ERROR "The check's message lacks \"${words}\":\n${message}")
        endif()
    endforeach()
endfunction()
