# Precompiled headers: the Qt and standard headers that nearly every object
# includes are compiled once per kind of target instead of once per object.
#
# Three kinds, each a header list below:
#   core     the libraries and programs of src/ below the screens
#   widgets  the screens' libraries (src/ui/) and the application (src/app/)
#   tests    every benchmark under bench/
# Each kind's header is made by a target of its own (bq_pch_<kind>) that
# defines no macro beyond what every user of it defines too: GCC refuses a
# precompiled header made with a macro that its user lacks. Qt's module
# macros (QT_WIDGETS_LIB and the like) differ from target to target and stay
# out of it; no header listed here reads them. Qt Test's headers stay out as
# well: they read QT_TESTCASE_BUILDDIR, which differs from folder to folder.
#
# CMake compiles every user with -Winvalid-pch, so under -Werror a header that
# can no longer be used stops the build instead of slowing it down unseen.
#
# On by default: measured on two quiet cores, the application's build costs a
# fifth less CPU with them (1,308 s against 1,597 s), though GCC maps a
# header of 150 to 200 MB into every object. -DBQ_PRECOMPILED_HEADERS=OFF
# builds without them.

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

set(BQ_PCH_TESTS ${BQ_PCH_WIDGETS}
    <csignal> <cstdlib> <cstring> <future> <thread>
    <QtCore/QCryptographicHash> <QtCore/QElapsedTimer> <QtCore/QProcess> <QtCore/QTemporaryDir>
    <QtCore/QThread> <QtCore/QtEndian>
    <QtGui/QAction> <QtGui/QScreen> <QtGui/QWindow>
    <QtNetwork/QTcpServer> <QtNetwork/QTcpSocket>
    <QtWidgets/QComboBox> <QtWidgets/QListWidget> <QtWidgets/QMainWindow> <QtWidgets/QMenuBar>
    <QtWidgets/QStackedWidget>)

# bq_make_precompiled_header(<kind> <headers...>)
# The target bq_pch_<kind> that compiles the kind's header: it links Qt Core
# alone, for the macros every Qt user has, and sees the other modules' headers.
function(bq_make_precompiled_header kind)
    set(target bq_pch_${kind})
    set(source ${PROJECT_BINARY_DIR}/precompiled/${kind}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "// The target that compiles the ${kind} kind's precompiled header.\n")
    add_library(${target} OBJECT ${source})
    set_target_properties(${target} PROPERTIES AUTOMOC OFF EXCLUDE_FROM_ALL ON)
    target_link_libraries(${target} PRIVATE Qt6::Core)
    foreach(module Network Gui Widgets)
        target_include_directories(${target} SYSTEM PRIVATE
            $<TARGET_PROPERTY:Qt6::${module},INTERFACE_INCLUDE_DIRECTORIES>)
    endforeach()
    target_precompile_headers(${target} PRIVATE ${ARGN})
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
    bq_make_precompiled_header(core ${BQ_PCH_CORE})
    bq_make_precompiled_header(widgets ${BQ_PCH_WIDGETS})
    bq_make_precompiled_header(tests ${BQ_PCH_TESTS})

    bq_targets_in(${PROJECT_SOURCE_DIR}/src/ui BQ_SCREEN_TARGETS)
    bq_targets_in(${PROJECT_SOURCE_DIR}/src/app BQ_APPLICATION_TARGETS)
    bq_targets_in(${PROJECT_SOURCE_DIR}/src BQ_SOURCE_TARGETS)
    list(REMOVE_ITEM BQ_SOURCE_TARGETS ${BQ_SCREEN_TARGETS} ${BQ_APPLICATION_TARGETS})
    bq_use_precompiled_header(core ${BQ_SOURCE_TARGETS} bq-desktop-entry)
    bq_use_precompiled_header(widgets ${BQ_SCREEN_TARGETS} ${BQ_APPLICATION_TARGETS})

    # The tests under tests/ compile without one: a test object includes a
    # small share of these headers, and loading the 200 MB header (about six
    # CPU seconds, a third of them in page faults) cost each object more than
    # parsing what it includes.
    if(EXISTS ${PROJECT_SOURCE_DIR}/bench/CMakeLists.txt)
        bq_targets_in(${PROJECT_SOURCE_DIR}/bench BQ_BENCH_TARGETS)
    endif()
    bq_use_precompiled_header(tests ${BQ_BENCH_TARGETS})
    # A benchmark's moc file holds nothing (its class is moc-compiled in its
    # own source): loading the header would be nearly all of its cost.
    foreach(target IN LISTS BQ_BENCH_TARGETS)
        get_target_property(folder ${target} BINARY_DIR)
        set_source_files_properties(${folder}/${target}_autogen/mocs_compilation.cpp
            TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endforeach()
endif()
