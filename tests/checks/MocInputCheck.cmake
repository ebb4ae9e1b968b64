# The check the moc wrapper runs passes a file whose conditions moc can decide
# as the compiler does, and stops on one that names a macro from a header.
# cmake -DCHECK=<check_moc_input.py> -DFOLDER=<scratch folder> -P MocInputCheck.cmake

include(${CMAKE_CURRENT_LIST_DIR}/CheckMessage.cmake)
file(REMOVE_RECURSE ${FOLDER})
file(WRITE ${FOLDER}/predefs.h "#define __linux__ 1\n#define __cplusplus 202002L\n")
set(moc_options -DQT_NO_DEBUG -I/usr/include --include ${FOLDER}/predefs.h -o ${FOLDER}/moc_Fixture.cpp)

# bq_expect(<header text> <expected exit code> [<words the message must hold>...])
function(bq_expect text expected)
    file(WRITE ${FOLDER}/Fixture.h "${text}")
    execute_process(COMMAND ${CHECK} ${moc_options} ${FOLDER}/Fixture.h
        RESULT_VARIABLE result ERROR_VARIABLE message)
    if(NOT result EQUAL expected)
        message(FATAL_ERROR "The check gave ${result}, not ${expected}, for:\n${text}\n${message}")
    endif()
    bq_require_words("${message}" ${ARGN})
endfunction()

set(class "class Fixture : public QObject {\n    Q_OBJECT\n")
# What moc sees: the compiler's macros, the target's definitions, its own, the file's own.
string(CONCAT seen "#ifndef FIXTURE_H\n#define FIXTURE_H\n${class}#if defined(__linux__) && !defined(QT_NO_DEBUG)\n"
    "public slots:\n    void shown();\n#endif\n#ifndef Q_MOC_RUN\n    int hidden;\n#endif\n};\n#endif\n")
bq_expect("${seen}" 0)
# What only headers define: Qt's platform and version macros, a feature test, a header's presence.
bq_expect("${class}#ifdef Q_OS_LINUX\npublic slots:\n    void shown();\n#endif\n};\n" 1
    "Fixture.h:3: error: moc does not see Q_OS_LINUX" "without the include folders")
bq_expect("${class}#if QT_VERSION >= \\\n    QT_VERSION_CHECK(6, 5, 0)\n    Q_PROPERTY(int size READ size)\n#endif\n};\n" 1
    "Fixture.h:3: error: moc does not see QT_VERSION, QT_VERSION_CHECK")
bq_expect("${class}/* #if QT_CONFIG(printer) */\n#elif QT_CONFIG(printer) // Q_OS_LINUX\n#endif\n};\n" 1
    "Fixture.h:4: error: moc does not see QT_CONFIG in")
bq_expect("${class}#if __has_include(<QtDBus/QDBusConnection>)\n#endif\n};\n" 1 "moc does not see __has_include in")
