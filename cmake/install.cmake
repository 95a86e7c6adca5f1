# What `cmake --install` puts where, and the Debian package of the same tree
# (`cpack -G DEB`).
install(TARGETS korval molv RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Every extractor the build made, under its own name, which korval looks for;
# molv, the build machine's own Linux one, under that name as well.
install(TARGETS molv RUNTIME DESTINATION ${KORVAL_STUB_DIR})
get_property(KORVAL_EXTRACTORS GLOBAL PROPERTY KORVAL_EXTRACTORS)
install(FILES ${KORVAL_EXTRACTORS} DESTINATION ${KORVAL_STUB_DIR})

# The man pages carry the project's version and date, and are gzipped as
# Debian keeps them; so is the package's changelog, made from the version.
set(KORVAL_MAINTAINER "KORVAL developers <developers@korval.example>")
set(KORVAL_DEB_RELEASE 1)
set(KORVAL_DEB_VERSION ${PROJECT_VERSION}-${KORVAL_DEB_RELEASE})
# Its date as Debian writes it, the day of the week by Sakamoto's rule.
string(REGEX MATCH "^([0-9]+)-([0-9]+)-([0-9]+)$" date "${KORVAL_DATE}")
math(EXPR year "${CMAKE_MATCH_1}")
math(EXPR month "${CMAKE_MATCH_2}")
math(EXPR day "${CMAKE_MATCH_3}")
set(month_offsets 0 3 2 5 0 3 5 1 4 6 2 4)
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
set(weekdays Sun Mon Tue Wed Thu Fri Sat)
math(EXPR m "${month} - 1")
list(GET month_offsets ${m} offset)
list(GET months ${m} month_name)
set(y ${year})
if(month LESS 3)
  math(EXPR y "${year} - 1")
endif()
math(EXPR weekday "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${offset} + ${day}) % 7")
list(GET weekdays ${weekday} weekday_name)
string(REGEX REPLACE "^.*-" "" day_text "${KORVAL_DATE}")
set(KORVAL_CHANGELOG_DATE "${weekday_name}, ${day_text} ${month_name} ${year} 00:00:00 +0000")

find_program(KORVAL_GZIP gzip REQUIRED)
set(gzipped ${CMAKE_BINARY_DIR}/gzipped)
configure_file(man/korval.1 ${gzipped}/korval.1 @ONLY)
configure_file(man/molv.1 ${gzipped}/molv.1 @ONLY)
configure_file(cmake/deb/changelog.in ${gzipped}/changelog.Debian @ONLY)
foreach(file korval.1 molv.1 changelog.Debian)
  execute_process(COMMAND ${KORVAL_GZIP} -9nkf ${gzipped}/${file} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
install(FILES ${gzipped}/korval.1.gz ${gzipped}/molv.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES completion/korval.bash DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions
        RENAME korval)
install(FILES cmake/deb/copyright ${gzipped}/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES cmake/deb/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
        RENAME korval)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korval)
set(CPACK_PACKAGE_CONTACT "${KORVAL_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "self-extracting archives for MS-DOS, Windows and Linux")
set(CPACK_PACKAGE_DESCRIPTION
    "korval packs files and directories into self-extracting archives, and
lists, tests and extracts them. molv is the extractor in front of each
archive: for Linux, as MOLV.EXE for real-mode MS-DOS, and for Windows with
the DOS one in the same file.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${KORVAL_DEB_RELEASE})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The programs are stripped as they are built: the package holds the bytes
# that `cmake --install` installs.
set(CPACK_STRIP_FILES OFF)
# Depends names what the programs link against, at the versions of the
# symbols they use, as dpkg-shlibdeps finds them; without it (and the file
# program, through which CPack finds the programs), the runtimes unversioned.
find_program(KORVAL_SHLIBDEPS dpkg-shlibdeps)
find_program(KORVAL_FILE file)
if(KORVAL_SHLIBDEPS AND KORVAL_FILE)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6")
endif()
include(CPack)
