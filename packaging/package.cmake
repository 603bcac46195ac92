# The Debian package: `cpack -G DEB` in a build directory makes
# varneth_<version>-<revision>_<arch>.deb from what `cmake --install` installs,
# with the library dependencies dpkg-shlibdeps finds and stripped programs,
# and adds what only a Debian package carries: the copyright file and the
# changelog in the doc directory, and the lintian overrides.

set(VARNETH_DEBIAN_REVISION 1)
# The project's own address: the package's Maintainer, the copyright file's
# Upstream-Contact and the newest changelog entry's signature name the same.
set(VARNETH_MAINTAINER "Varneth developers <developers@varneth.org>")

# The newest changelog entry must name the version being packaged.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/changelog.Debian changelog_head
     LIMIT_COUNT 1)
set(package_version ${PROJECT_VERSION}-${VARNETH_DEBIAN_REVISION})
if(NOT changelog_head MATCHES "^varneth \\(${package_version}\\) ")
  message(FATAL_ERROR "packaging/changelog.Debian: the newest entry is "
          "\"${changelog_head}\", not version ${package_version}")
endif()

file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/changelog.Debian changelog_signatures
     REGEX "^ -- ")
list(GET changelog_signatures 0 changelog_signature)
if(NOT changelog_signature MATCHES "^ -- ${VARNETH_MAINTAINER}  ")
  message(FATAL_ERROR "packaging/changelog.Debian: the newest entry is "
          "signed \"${changelog_signature}\", not by ${VARNETH_MAINTAINER}")
endif()
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/copyright upstream_contact
     REGEX "^Upstream-Contact: ")
if(NOT upstream_contact STREQUAL "Upstream-Contact: ${VARNETH_MAINTAINER}")
  message(FATAL_ERROR "packaging/copyright: \"${upstream_contact}\" does "
          "not name ${VARNETH_MAINTAINER}")
endif()

set(changelog_gz ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian.gz)
add_custom_command(OUTPUT ${changelog_gz}
  COMMAND ${GZIP_PROGRAM} -9n -c ${CMAKE_CURRENT_LIST_DIR}/changelog.Debian
          > ${changelog_gz}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog.Debian
  VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS ${changelog_gz})

# Copyright file, changelog and lintian overrides go into the package only.
set(VARNETH_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})
set(VARNETH_CHANGELOG_GZ ${changelog_gz})
configure_file(${CMAKE_CURRENT_LIST_DIR}/stage-debian-files.cmake.in
               ${CMAKE_CURRENT_BINARY_DIR}/stage-debian-files.cmake @ONLY)
set(CPACK_INSTALL_SCRIPTS ${CMAKE_CURRENT_BINARY_DIR}/stage-debian-files.cmake)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME varneth)
set(CPACK_PACKAGE_VENDOR "Varneth developers")
set(CPACK_PACKAGE_CONTACT "${VARNETH_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "exam papers of arithmetic questions for school maths teachers")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${VARNETH_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VARNETH_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The font varneth-papers print sets Chinese text in; without one it refuses.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-noto-cjk)
# PostgreSQL's client library, loaded only for a class store on a server; a
# school whose store is the SQLite file needs none.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS libpq5)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Varneth is a console program with which primary, junior high and senior high
school mathematics teachers compose exam papers. A teacher logs in, asks for
10 to 30 random arithmetic questions of the school level, and gets them saved
as a paper file in their own directory. Every message is in Chinese.
.
The package holds four programs: varneth, the program teachers use;
varneth-accounts, which creates and changes the accounts setting (salted
Argon2id password hashes only); varneth-papers, which reads saved papers
back, composes papers from recipes, gives the exact answer to each question,
and prints a paper, its answer sheet or the teacher's edition as PDF or as a
Word file; and varneth-web, a web front end over the same accounts and
papers, with a systemd unit that is not enabled on install.")

include(CPack)
