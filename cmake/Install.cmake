# The executable, its icon and its desktop entry.

include(GNUInstallDirs)

install(TARGETS velmora-desktop)

set(theme "${CMAKE_INSTALL_DATADIR}/icons/hicolor")
install(FILES config/icons/logo.svg DESTINATION "${theme}/scalable/apps" RENAME ${VELMORA_IDENTIFIER}.svg)
foreach(size 16x16 32x32 48x48 64x64 128x128 256x256)
    install(FILES config/icons/${size}.png DESTINATION "${theme}/${size}/apps" RENAME ${VELMORA_IDENTIFIER}.png)
endforeach()

# The entry names the executable by its full path, and `cmake --install --prefix` settles that only when it runs.
install(CODE "
    set(IDENTIFIER [[${VELMORA_IDENTIFIER}]])
    set(EXECUTABLE [[${CMAKE_INSTALL_BINDIR}/velmora-desktop]])
    set(applications [[${CMAKE_INSTALL_DATADIR}/applications]])
    set(template [[${PROJECT_SOURCE_DIR}/config/platform.desktop.in]])")
install(CODE [[
    get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}/" ABSOLUTE)
    cmake_path(ABSOLUTE_PATH EXECUTABLE BASE_DIRECTORY "${prefix}")
    cmake_path(ABSOLUTE_PATH applications BASE_DIRECTORY "${prefix}")
    set(entry "${applications}/${IDENTIFIER}.desktop")
    message(STATUS "Installing: $ENV{DESTDIR}${entry}")
    configure_file("${template}" "$ENV{DESTDIR}${entry}" @ONLY NO_SOURCE_PERMISSIONS)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${entry}")]])
