# Installation as a desktop program, and its Debian package (cpack -G DEB in the build folder):
#   bin/tessarin                                   the program
#   share/tessarin/                                read-only shipped files: language and tip files,
#                                                  help, icons, report layouts, dat/public.gdb, keys.ini
#   share/applications/<id>.desktop                desktop entry
#   share/metainfo/<id>.metainfo.xml               AppStream metainfo
#   share/icons/hicolor/{scalable,NxN}/apps/tessarin.{svg,png}
# Users' data never goes there: the installed program keeps it in $XDG_DATA_HOME/tessarin (or
# $TESSARIN_HOME), seeded from share/tessarin on first start.
include(GNUInstallDirs)
set(TESSARIN_APP_ID org.tessarin.Tessarin)
set(shipped ${CMAKE_INSTALL_DATADIR}/tessarin)

install(TARGETS tessarin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Only the shipped files of the staged folder: running in place leaves users' archives, the
# configuration archive and locks there too.
install(DIRECTORY ${TESSARIN_STAGE_DIR}/language ${TESSARIN_STAGE_DIR}/help ${TESSARIN_STAGE_DIR}/res
  DESTINATION ${shipped})
install(FILES ${TESSARIN_STAGE_DIR}/dat/public.gdb DESTINATION ${shipped}/dat)
install(FILES ${TESSARIN_STAGE_DIR}/keys.ini DESTINATION ${shipped})

install(FILES data/desktop/${TESSARIN_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(data/desktop/${TESSARIN_APP_ID}.metainfo.xml ${CMAKE_BINARY_DIR}/${TESSARIN_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/${TESSARIN_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(icons ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES data/res/tessarin.svg DESTINATION ${icons}/scalable/apps)
set(rendered_icons)
foreach(size 16 22 24 32 48 64 128 256)
  set(png ${CMAKE_BINARY_DIR}/icons/${size}x${size}/tessarin.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:render-icon>
      ${CMAKE_CURRENT_SOURCE_DIR}/data/res/tessarin.svg ${size} ${png}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/data/res/tessarin.svg render-icon
    VERBATIM)
  list(APPEND rendered_icons ${png})
  install(FILES ${png} DESTINATION ${icons}/${size}x${size}/apps)
endforeach()
add_custom_target(program_icons ALL DEPENDS ${rendered_icons})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessarin)
set(CPACK_PACKAGE_VENDOR "Tessarin")
set(CPACK_PACKAGE_CONTACT "Tessarin developers <tessarin@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "personal information manager with a lunar calendar")
set(CPACK_PACKAGE_DESCRIPTION "Schedule with Gregorian and lunar recurrence and reminders, address book\
 with pinyin search, notebook of rich-text notes, postal and area codes, backups and\
 synchronisation between two installations; Chinese and English interface.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The build keeps its debugging information; the package does not need it.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The libraries the program links come from dpkg-shlibdeps; the rest it loads at run time:
# the window system's platform plugin, the SVG icon plugin, Qt's own Chinese texts, a font
# with Chinese characters.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6, qt6-translations-l10n, fonts-wqy-microhei | fonts-noto-cjk")
include(CPack)
