# Installation and the Debian package.
#
# Layout under the prefix: the program, its speech worker and the speech
# engine's libraries in lib/brindlequorum (the worker finds the libraries
# through its run path, the program finds the worker beside itself), the
# command bin/brindlequorum linking to the program, and the desktop's files:
# the desktop entry, the D-Bus service that starts the program for the desktop,
# the icon in the hicolor theme, and the editor themes.
#
#   cmake --install build --prefix <folder>
#   cd build && cpack -G DEB

include(GNUInstallDirs)

set(BQ_APPLICATION_ID com.tolvenhardt.BrindleQuorum)
set(BQ_COMMAND brindlequorum)
set(BQ_PRIVATE_DIR lib/brindlequorum)

install(TARGETS BrindleQuorum bq-speech-worker RUNTIME DESTINATION ${BQ_PRIVATE_DIR})
set_target_properties(bq-speech-worker PROPERTIES INSTALL_RPATH "$ORIGIN")
install(FILES ${BQ_SHERPA_ONNX_DIR}/libsherpa-onnx-c-api.so ${BQ_SHERPA_ONNX_DIR}/libonnxruntime.so
    DESTINATION ${BQ_PRIVATE_DIR})
# A relative link, so the installed tree can be moved as a whole.
install(CODE "
    set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(MAKE_DIRECTORY \"\${bin}\")
    file(CREATE_LINK ../${BQ_PRIVATE_DIR}/BrindleQuorum \"\${bin}/${BQ_COMMAND}\" SYMBOLIC)
")

# The desktop entry's actions come from the dock menu's table.
add_executable(bq-desktop-entry ${PROJECT_SOURCE_DIR}/packaging/DesktopEntryGenerator.cpp
    ${PROJECT_SOURCE_DIR}/src/app/DockMenu.cpp)
target_include_directories(bq-desktop-entry PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(bq-desktop-entry PRIVATE Qt6::Core)
set(BQ_DESKTOP_FILE ${PROJECT_BINARY_DIR}/packaging/${BQ_APPLICATION_ID}.desktop)
add_custom_command(OUTPUT ${BQ_DESKTOP_FILE}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
    COMMAND bq-desktop-entry ${PROJECT_SOURCE_DIR}/packaging/${BQ_APPLICATION_ID}.desktop.in
        ${BQ_DESKTOP_FILE} ${BQ_COMMAND}
    DEPENDS bq-desktop-entry ${PROJECT_SOURCE_DIR}/packaging/${BQ_APPLICATION_ID}.desktop.in
    COMMENT "Writing the desktop entry")
add_custom_target(bq-desktop-file ALL DEPENDS ${BQ_DESKTOP_FILE})

# The bus starts the program by its full path.
set(BQ_COMMAND_PATH ${CMAKE_INSTALL_FULL_BINDIR}/${BQ_COMMAND})
configure_file(${PROJECT_SOURCE_DIR}/packaging/${BQ_APPLICATION_ID}.service.in
    ${PROJECT_BINARY_DIR}/packaging/${BQ_APPLICATION_ID}.service @ONLY)

install(FILES ${BQ_DESKTOP_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_BINARY_DIR}/packaging/${BQ_APPLICATION_ID}.service
    DESTINATION ${CMAKE_INSTALL_DATADIR}/dbus-1/services)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/${BQ_APPLICATION_ID}.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/editor-themes/
    DESTINATION ${CMAKE_INSTALL_DATADIR}/brindlequorum/editor-themes FILES_MATCHING PATTERN "*.json")

# The Debian package. Library dependencies are read off the binaries; the rest
# are what the program loads or starts at run time: Qt's SVG plug-in (icons),
# Qt's Wayland plug-in (without it, a Wayland session that has no Xwayland
# shows no window), the symbol icon theme, and xdg-open for links. A session bus, a sound server
# and a Secret Service make it whole, but it starts without them.
set(CPACK_PACKAGE_NAME brindlequorum)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tolvenhardt")
set(CPACK_PACKAGE_CONTACT "BrindleQuorum maintainers <brindlequorum@tolvenhardt.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Meeting recorder and note-taker")
set(CPACK_PACKAGE_DESCRIPTION "Records system audio and the microphone during a meeting, transcribes it on the \
computer or in the cloud, and writes meeting notes with the AI provider of your choice.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${BQ_SHERPA_ONNX_DIR})
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, qt6-wayland, adwaita-icon-theme, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "dbus-user-session | dbus-x11, pulseaudio | pipewire-pulse, gnome-keyring")
include(CPack)
