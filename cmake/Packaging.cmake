# Installs Wendaro where a Linux desktop looks for it, and packs the same
# tree as a .deb: `cpack -G DEB` in the build folder writes
# wendaro_<version>_<arch>.deb.
include(GNUInstallDirs)

if(TARGET wendaro)
  install(TARGETS wendaro RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES data/org.wendaro.Wendaro.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/org.wendaro.Wendaro.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY data/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME wendaro)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Wendaro developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION [[
Wendaro takes you on a random walk through the web. Give it a start
address and press Play: each time its browser finishes a page, Wendaro
collects the page's links and, after a second's pause, follows one of
them at random.]])
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Wendaro developers <developers@wendaro.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://wendaro.org/)
# dpkg-shlibdeps turns the libraries the executable links into the
# package's dependencies, so apt pulls them in.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The certificates that https fetches are verified against, and the cursive
# face the window's fonts name.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ca-certificates, fonts-texgyre")
include(CPack)
