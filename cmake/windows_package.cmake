# The Windows package: `cpack -G ZIP` in the cross build tree makes
# cracktro-<version>-win64.zip with the programs, the tunes, a read-me and the
# licence.
# The programs are built into bin/ of the build tree, as on Linux.
# Only what a user runs goes into the package; the developers' tools
# (m68k-conformance, make_art) stay in the build tree.
set(cracktro_programs cracktro cracktro-frames cracktro-video sc68-render)
set_target_properties(${cracktro_programs} m68k-conformance make_art
                      PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
install(TARGETS ${cracktro_programs} RUNTIME DESTINATION .)
# The intro again as the system's screensaver: the same program, which
# answers the system's /s, /p and /c when named so; copied once installed,
# so that it is stripped as the .exe is.
install(CODE "file(COPY_FILE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/cracktro.exe\"
                             \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/cracktro.scr\")")
file(GLOB cracktro_tunes CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/tunes/*.sc68)
install(FILES ${cracktro_tunes} DESTINATION tunes)
# Windows' own editor wants CR LF line ends.
configure_file(${CMAKE_CURRENT_LIST_DIR}/windows_readme.txt.in ${CMAKE_BINARY_DIR}/README.txt
               @ONLY NEWLINE_STYLE CRLF)
configure_file(${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/LICENSE.txt NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_BINARY_DIR}/README.txt ${CMAKE_BINARY_DIR}/LICENSE.txt DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME cracktro)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME ${CRACKTRO_PACKAGE_NAME})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
