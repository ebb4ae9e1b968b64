# Precompiled headers: the Qt and standard headers that nearly every object
# includes are compiled once per kind of target instead of once per object.
#
# Four kinds, each a header list below:
#   core           the libraries and programs of src/ below the screens
#   widgets        the screens' libraries (src/ui/) and the application (src/app/)
#   tests          the tests' code with Qt Test, without Qt Widgets
#   tests_widgets  the tests' code with both
# The benchmarks take the widgets kind; the few test targets with other Qt
# modules than these, none.
# Each kind's header is made by a target of its own (bq_pch_<kind>) that
# defines no macro beyond what every user of it defines too: GCC refuses a
# precompiled header made with a macro that its user lacks. For core and
# widgets that is Qt Core's macros alone: Qt's module macros (QT_WIDGETS_LIB
# and the like) differ from target to target and no header listed there reads
# them. Qt Test's header does read them (it adds its widget, GUI and network
# helpers by them), so the two test kinds are made with the module macros of
# their users, and a test target takes the kind whose Qt modules it links, or
# none. Qt Test's QT_TESTCASE_BUILDDIR is not defined (tests/CMakeLists.txt).
#
# CMake compiles every user with -Winvalid-pch, so under -Werror a header that
# can no longer be used stops the build instead of slowing it down unseen.
#
# On by default; scripts/build switches them off for more than four jobs.
# Measured on two cores, a unity batch of src/ costs about a fifth less CPU
# with its kind's header, and a test object about a third less, though GCC
# maps a header of 150 to 200 MB into every object.
# -DBQ_PRECOMPILED_HEADERS=OFF builds without them.

option(BQ_PRECOMPILED_HEADERS "Precompile the Qt and standard headers once per kind of target" ON)

set(BQ_PCH_CORE
    <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <functional> <map> <memory> <mutex> <optional>
    <utility> <vector>
    <QtCore/QByteArray> <QtCore/QCoreApplication> <QtCore/QDateTime> <QtCore/QDir> <QtCore/QEvent>
    <QtCore/QFile> <QtCore/QFileInfo> <QtCore/QHash> <QtCore/QJsonArray> <QtCore/QJsonDocument>
    <QtCore/QJsonObject> <QtCore/QList> <QtCore/QMap> <QtCore/QObject> <QtCore/QPointer>
    <QtCore/QRegularExpression> <QtCore/QSaveFile> <QtCore/QSet> <QtCore/QStandardPaths> <QtCore/QString>
    <QtCore/QStringList> <QtCore/QTimer> <QtCore/QUrl> <QtCore/QUuid> <QtCore/QVariant>
    <QtNetwork/QNetworkAccessManager> <QtNetwork/QNetworkReply>)

set(BQ_PCH_WIDGETS ${BQ_PCH_CORE}
    <QtCore/QVariantAnimation>
    <QtGui/QColor> <QtGui/QFont> <QtGui/QKeyEvent> <QtGui/QMouseEvent> <QtGui/QPainter> <QtGui/QPainterPath>
    <QtGui/QShowEvent> <QtGui/QTextBlock> <QtGui/QTextCursor>
    <QtWidgets/QAbstractButton> <QtWidgets/QApplication> <QtWidgets/QHBoxLayout> <QtWidgets/QLabel>
    <QtWidgets/QLineEdit> <QtWidgets/QMenu> <QtWidgets/QMessageBox> <QtWidgets/QPlainTextEdit>
    <QtWidgets/QPushButton> <QtWidgets/QScrollBar> <QtWidgets/QStackedLayout> <QtWidgets/QToolButton>
    <QtWidgets/QVBoxLayout> <QtWidgets/QWidget>)

# Qt Test's header alone costs a test object more than all the others: on its
# own it makes a smaller header that loads faster than the screens' list with it.
set(BQ_PCH_TESTS <QtTest/QSignalSpy> <QtTest/QTest>)

# bq_make_precompiled_header(<kind> MODULES <Qt modules...> [OPTIONS <options...>] HEADERS <headers...>)
# The target bq_pch_<kind> that compiles the kind's header: it links the Qt
# modules given, for their macros, sees the other modules' headers, and
# compiles with the options given besides the project's.
function(bq_make_precompiled_header kind)
    cmake_parse_arguments(K "" "" "MODULES;OPTIONS;HEADERS" ${ARGN})
    set(target bq_pch_${kind})
    set(source ${PROJECT_BINARY_DIR}/precompiled/${kind}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "// The target that compiles the ${kind} kind's precompiled header.\n")
    add_library(${target} OBJECT ${source})
    set_target_properties(${target} PROPERTIES AUTOMOC OFF EXCLUDE_FROM_ALL ON)
    foreach(module IN LISTS K_MODULES)
        target_link_libraries(${target} PRIVATE Qt6::${module})
    endforeach()
    foreach(module Network Gui Widgets Test)
        target_include_directories(${target} SYSTEM PRIVATE
            $<TARGET_PROPERTY:Qt6::${module},INTERFACE_INCLUDE_DIRECTORIES>)
    endforeach()
    target_compile_options(${target} PRIVATE ${K_OPTIONS})
    target_precompile_headers(${target} PRIVATE ${K_HEADERS})
endfunction()

# bq_qt_modules(<target> <variable>)
# Sets <variable> to those of Qt's Core, DBus, Gui, Network, Test and Widgets
# whose macros <target> is compiled with: the modules it links and those the
# libraries it links hand on to their users.
function(bq_qt_modules target variable)
    get_target_property(pending ${target} LINK_LIBRARIES)
    set(seen)
    foreach(step RANGE 1000)
        list(LENGTH pending left)
        if(left EQUAL 0)
            break()
        endif()
        list(POP_FRONT pending current)
        # A library linked for linking only ($<LINK_ONLY:...>) hands on no macros.
        if(current IN_LIST seen OR NOT TARGET "${current}")
            continue()
        endif()
        list(APPEND seen ${current})
        get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
        if(interface)
            list(APPEND pending ${interface})
        endif()
    endforeach()
    set(modules)
    foreach(module Core DBus Gui Network Test Widgets)
        if(Qt6::${module} IN_LIST seen)
            list(APPEND modules ${module})
        endif()
    endforeach()
    set(${variable} ${modules} PARENT_SCOPE)
endfunction()

# bq_use_precompiled_header(<kind> <targets...>)
# Compiles the targets' C++ with the kind's header. Qt's resource libraries
# are left alone: each holds one generated file.
function(bq_use_precompiled_header kind)
    foreach(target IN LISTS ARGN)
        get_target_property(resource ${target} _qt_resource_name)
        if(NOT resource)
            target_precompile_headers(${target} REUSE_FROM bq_pch_${kind})
        endif()
    endforeach()
endfunction()

if(BQ_PRECOMPILED_HEADERS)
    set(BQ_TEST_MODULES Core DBus Gui Network Test)
    bq_make_precompiled_header(core MODULES Core HEADERS ${BQ_PCH_CORE})
    bq_make_precompiled_header(widgets MODULES Core HEADERS ${BQ_PCH_WIDGETS})
    # The test code compiles with -Og (tests/CMakeLists.txt), and a header's
    # inline functions keep the optimisation they were precompiled with.
    bq_make_precompiled_header(tests MODULES ${BQ_TEST_MODULES} OPTIONS -Og HEADERS ${BQ_PCH_TESTS})
    bq_make_precompiled_header(tests_widgets MODULES ${BQ_TEST_MODULES} Widgets OPTIONS -Og HEADERS ${BQ_PCH_TESTS})

    bq_targets_in(${PROJECT_SOURCE_DIR}/src/ui BQ_SCREEN_TARGETS)
    bq_targets_in(${PROJECT_SOURCE_DIR}/src/app BQ_APPLICATION_TARGETS)
    bq_targets_in(${PROJECT_SOURCE_DIR}/src BQ_SOURCE_TARGETS)
    list(REMOVE_ITEM BQ_SOURCE_TARGETS ${BQ_SCREEN_TARGETS} ${BQ_APPLICATION_TARGETS})
    bq_use_precompiled_header(core ${BQ_SOURCE_TARGETS} bq-desktop-entry)
    bq_use_precompiled_header(widgets ${BQ_SCREEN_TARGETS} ${BQ_APPLICATION_TARGETS})

    # The test code: each target takes the test kind of exactly the Qt modules
    # whose macros it has, or none. The benchmarks are optimised as the
    # program is: they take the screens' kind.
    bq_targets_in(${PROJECT_SOURCE_DIR}/tests BQ_TEST_TARGETS)
    foreach(target IN LISTS BQ_TEST_TARGETS)
        bq_qt_modules(${target} modules)
        if(modules STREQUAL BQ_TEST_MODULES)
            bq_use_precompiled_header(tests ${target})
        elseif(modules STREQUAL "${BQ_TEST_MODULES};Widgets")
            bq_use_precompiled_header(tests_widgets ${target})
        endif()
    endforeach()
    if(EXISTS ${PROJECT_SOURCE_DIR}/bench/CMakeLists.txt)
        bq_targets_in(${PROJECT_SOURCE_DIR}/bench BQ_BENCH_TARGETS)
        bq_use_precompiled_header(widgets ${BQ_BENCH_TARGETS})
    endif()
    # A test's or benchmark's moc file holds next to nothing (its class is
    # moc-compiled in its own source): loading the header would be nearly all
    # of its cost.
    foreach(target IN LISTS BQ_TEST_TARGETS BQ_BENCH_TARGETS)
        get_target_property(folder ${target} BINARY_DIR)
        set_source_files_properties(${folder}/${target}_autogen/mocs_compilation.cpp
            TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endforeach()
endif()
