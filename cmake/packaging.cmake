# What users install: from the Linux build a .deb (the window with its menu entry and icon,
# quorvel-cli, their manual pages, the copyright and changelog Debian expects), from the
# Windows build a zip of the two programs with a README.txt and the license. `make package`
# builds the files below (target quorvel_package_files, not part of `all`, so a README or
# help text that the generators cannot read breaks packaging only) and runs CPack.
include(GNUInstallDirs)

set(QUORVEL_PACKAGE_VERSION "${PROJECT_VERSION}-${QUORVEL_PACKAGE_RELEASE}")
set(QUORVEL_PACKAGE_MAINTAINER "The Quorvel authors <quorvel@example.org>"
    CACHE STRING "Maintainer field of the .deb and signature of its changelog")
set(generated ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${generated})
find_program(QUORVEL_PYTHON python3)
set(package_files)

# Everything a package holds goes into this component, so whatever else a build tree may
# install (a library built from source for the cross compiler) stays out of the packages.
set(component quorvel)

# The sources' date is that of the last commit: packages made from one commit carry the
# same dates in their changelog and manual pages, whenever they are built.
execute_process(COMMAND git -C ${CMAKE_SOURCE_DIR} log -1 --format=%cD%n%cs
                OUTPUT_VARIABLE source_date RESULT_VARIABLE git_status
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(git_status EQUAL 0 AND source_date MATCHES "^([^\n]+)\n([0-9-]+)$")
  set(QUORVEL_CHANGELOG_DATE "${CMAKE_MATCH_1}")
  set(QUORVEL_MAN_DATE "${CMAKE_MATCH_2}")
else()
  string(TIMESTAMP QUORVEL_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
  string(TIMESTAMP QUORVEL_MAN_DATE "%Y-%m-%d" UTC)
endif()

set(CPACK_PACKAGE_NAME quorvel)
set(CPACK_PACKAGE_VENDOR "The Quorvel authors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "converter for satellite-receiver channel lists")
set(CPACK_PACKAGE_DESCRIPTION "\
Quorvel converts the channel lists of digital satellite receivers: a binary
DVB channel list into zapit XML in the new or the old layout, and zapit
services.xml and bouquets.xml between the old and the new layout, filling the
transport stream ids of converted bouquets from a services.xml. It also
converts a channel list or a services.xml of any zapit generation (the old and
the new layout, api 2, 3 and 4) into any other, so that a list made for one
receiver serves another.
.
It comes as a dialog window (quorvel) and as a command line (quorvel-cli).")
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};${component};/")

if(WIN32)
  # The zip: the two programs exactly as built, with the texts in Windows line ends.
  foreach(program quorvel_win32 quorvel-cli)
    if(TARGET ${program})
      install(TARGETS ${program} RUNTIME DESTINATION . COMPONENT ${component})
    endif()
  endforeach()
  set(readme_options)
  if(TARGET quorvel_zapit)
    set(readme_options --api4)
  endif()
  add_custom_command(
    OUTPUT ${generated}/README.txt
    COMMAND ${QUORVEL_PYTHON} ${CMAKE_SOURCE_DIR}/scripts/make-readme-txt ${CMAKE_SOURCE_DIR}/README.md
            ${generated}/README.txt ${PROJECT_VERSION} ${readme_options}
    DEPENDS ${CMAKE_SOURCE_DIR}/scripts/make-readme-txt ${CMAKE_SOURCE_DIR}/README.md
    VERBATIM)
  configure_file(${CMAKE_SOURCE_DIR}/LICENSE ${generated}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  list(APPEND package_files ${generated}/README.txt)
  install(FILES ${generated}/README.txt ${generated}/LICENSE.txt DESTINATION . COMPONENT ${component})

  set(CPACK_GENERATOR ZIP)
  # CPack names every Windows build win32; a 64-bit one is not.
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_SYSTEM_NAME win64)
  else()
    set(CPACK_SYSTEM_NAME win32)
  endif()
  set(CPACK_PACKAGE_FILE_NAME "Quorvel-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME}")
  # The files at the zip's top: Windows' "Extract all" makes the folder itself.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  # Directories the package creates get the usual 755, whatever the umask of the build.
  set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
      OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(man1 ${CMAKE_INSTALL_MANDIR}/man1)

  # Manual pages are installed gzipped without a name or time stamp inside, as Debian's are.
  function(quorvel_gzip_man page)
    add_custom_command(
      OUTPUT ${generated}/${page}.gz
      COMMAND sh -c "gzip -9n < ${page} > ${page}.gz"
      DEPENDS ${generated}/${page}
      WORKING_DIRECTORY ${generated}
      VERBATIM)
    set(package_files ${package_files} ${generated}/${page}.gz PARENT_SCOPE)
    install(FILES ${generated}/${page}.gz DESTINATION ${man1} COMPONENT ${component})
  endfunction()

  if(TARGET quorvel-cli)
    install(TARGETS quorvel-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${component})
    # The page is written from the program's own --help, so it names what the program takes.
    add_custom_command(
      OUTPUT ${generated}/quorvel-cli.1
      COMMAND ${QUORVEL_PYTHON} ${CMAKE_SOURCE_DIR}/scripts/make-manpage $<TARGET_FILE:quorvel-cli>
              ${CMAKE_SOURCE_DIR}/man/quorvel-cli.1.in ${generated}/quorvel-cli.1
              ${PROJECT_VERSION} ${QUORVEL_MAN_DATE}
      DEPENDS quorvel-cli ${CMAKE_SOURCE_DIR}/scripts/make-manpage ${CMAKE_SOURCE_DIR}/man/quorvel-cli.1.in
      VERBATIM)
    quorvel_gzip_man(quorvel-cli.1)
  endif()

  if(TARGET quorvel)
    install(TARGETS quorvel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${component})
    set(VERSION ${PROJECT_VERSION})
    set(DATE ${QUORVEL_MAN_DATE})
    configure_file(${CMAKE_SOURCE_DIR}/man/quorvel.1.in ${generated}/quorvel.1 @ONLY)
    quorvel_gzip_man(quorvel.1)
    install(FILES ${CMAKE_SOURCE_DIR}/packaging/quorvel.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT ${component})
    # The menu icon in every size desktops ask for, drawn from the program's own art.
    add_custom_command(
      OUTPUT ${generated}/icons/hicolor/256x256/apps/quorvel.png
      COMMAND ${QUORVEL_PYTHON} ${CMAKE_SOURCE_DIR}/scripts/make-images --icons ${generated}/icons
      DEPENDS ${CMAKE_SOURCE_DIR}/scripts/make-images
      VERBATIM)
    list(APPEND package_files ${generated}/icons/hicolor/256x256/apps/quorvel.png)
    install(DIRECTORY ${generated}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons
            COMPONENT ${component})
  endif()

  # The copyright file in Debian's machine-readable format, its license text taken from
  # LICENSE: each line indented by one space, each empty line written as " .".
  file(READ ${CMAKE_SOURCE_DIR}/LICENSE license)
  if(NOT license MATCHES "Copyright \\(c\\) ([^\n]+)\n+(Permission.*)$")
    message(FATAL_ERROR "LICENSE: no copyright line followed by the permission text")
  endif()
  set(QUORVEL_COPYRIGHT "${CMAKE_MATCH_1}")
  string(STRIP "${CMAKE_MATCH_2}" license_text)
  string(REPLACE "\n" "\n " license_text " ${license_text}")
  string(REGEX REPLACE "\n \n" "\n .\n" QUORVEL_LICENSE_TEXT "${license_text}")
  configure_file(${CMAKE_SOURCE_DIR}/packaging/copyright.in ${generated}/copyright @ONLY)
  set(QUORVEL_MAINTAINER "${QUORVEL_PACKAGE_MAINTAINER}")
  configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${generated}/changelog.Debian @ONLY)
  add_custom_command(
    OUTPUT ${generated}/changelog.Debian.gz
    COMMAND sh -c "gzip -9n < changelog.Debian > changelog.Debian.gz"
    DEPENDS ${generated}/changelog.Debian
    WORKING_DIRECTORY ${generated}
    VERBATIM)
  list(APPEND package_files ${generated}/changelog.Debian.gz)
  install(FILES ${generated}/copyright ${generated}/changelog.Debian.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT ${component})
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
          RENAME quorvel COMPONENT ${component})

  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_RELEASE ${QUORVEL_PACKAGE_RELEASE})
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUORVEL_PACKAGE_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # Depends comes from the libraries the programs link, as dpkg-shlibdeps finds them.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_STRIP_FILES ON)
endif()

add_custom_target(quorvel_package_files DEPENDS ${package_files})
include(CPack)
