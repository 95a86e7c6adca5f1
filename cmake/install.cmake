# What `cmake --install` puts where, and the Debian package of the same tree
# (`cpack -G DEB`).
install(TARGETS korval molv RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS molv RUNTIME DESTINATION ${KORVAL_STUB_DIR})
if(TARGET molv_dos)
  install(FILES ${KORVAL_DOS_EXE} DESTINATION ${KORVAL_STUB_DIR})
endif()
install(FILES man/korval.1 man/molv.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES completion/korval.bash DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions
        RENAME korval)

# The C and C++ runtimes, at least as new as those of the build; where there
# is no dpkg to ask, any.
find_program(KORVAL_DPKG_QUERY dpkg-query)
set(depends)
foreach(package libc6 libstdc++6)
  set(version "")
  if(KORVAL_DPKG_QUERY)
    execute_process(COMMAND ${KORVAL_DPKG_QUERY} -W -f=\${Version}\\n ${package}
                    OUTPUT_VARIABLE version ERROR_QUIET)
    string(REGEX REPLACE "\n.*" "" version "${version}")
    string(REGEX REPLACE "-[^-]*$" "" version "${version}")
  endif()
  if(version)
    list(APPEND depends "${package} (>= ${version})")
  else()
    list(APPEND depends "${package}")
  endif()
endforeach()
string(REPLACE ";" ", " CPACK_DEBIAN_PACKAGE_DEPENDS "${depends}")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korval)
set(CPACK_PACKAGE_CONTACT "KORVAL developers <korval@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "self-extracting archives for MS-DOS and Linux")
set(CPACK_PACKAGE_DESCRIPTION
    "korval packs files and directories into self-extracting archives, and
lists, tests and extracts them. molv is the extractor in front of each
archive: for Linux, and as MOLV.EXE for real-mode MS-DOS.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
