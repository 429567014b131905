# Installs Wendaro where a Linux desktop looks for it, and packs the same
# tree as a .deb: `cpack -G DEB` in the build folder writes
# wendaro_<version>_<arch>.deb.
include(GNUInstallDirs)
find_program(GZIP gzip REQUIRED)
set(package_files ${PROJECT_BINARY_DIR}/package)

# Compressed as Debian ships documentation: at the highest level, with no
# name or time in the header, so that the same source packs the same bytes.
function(wendaro_gzip source name out)
  add_custom_command(OUTPUT ${package_files}/${name}.gz
                     COMMAND ${CMAKE_COMMAND} -E copy ${source} ${package_files}/${name}
                     COMMAND ${GZIP} -9nf ${package_files}/${name}
                     DEPENDS ${source} VERBATIM)
  set(${out} ${package_files}/${name}.gz PARENT_SCOPE)
endfunction()

# The licence in Debian's machine-readable form, made from LICENSE: its
# copyright line, then its text with each line indented and blank lines as
# " .".
function(wendaro_write_copyright out)
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
  string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" _ "${license}")
  set(copyright_holders ${CMAKE_MATCH_1})
  string(REGEX REPLACE "^.*\nCopyright [^\n]*\n" "" license_text "${license}")
  string(STRIP "${license_text}" license_text)
  string(REPLACE "\n\n" "\n.\n" license_text "${license_text}")
  string(REPLACE "\n" "\n " license_text " ${license_text}")
  configure_file(data/copyright.in ${out} @ONLY)
endfunction()

if(TARGET wendaro)
  install(TARGETS wendaro RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # A stripped install drops what the program does not need to run, as
  # Debian's own packages do; strip alone keeps the compilers' .comment.
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/wendaro\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endif()")
endif()
install(FILES data/org.wendaro.Wendaro.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/org.wendaro.Wendaro.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY data/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

configure_file(data/wendaro.1 ${package_files}/configured/wendaro.1 @ONLY)
wendaro_gzip(${package_files}/configured/wendaro.1 wendaro.1 manual_page)
wendaro_gzip(${PROJECT_SOURCE_DIR}/data/changelog changelog changelog)
add_custom_target(wendaro_package_files ALL DEPENDS ${manual_page} ${changelog})
install(FILES ${manual_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})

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
wendaro_write_copyright(${package_files}/copyright)
install(FILES ${package_files}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
include(CPack)
