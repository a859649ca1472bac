# What `cmake --install` puts where, and the Debian package made from it
# (cpack -G DEB). Programs are built into bin/ of the build tree, where the
# README points; only those a user runs are installed, the developers' own
# (m68k-conformance, make_art) stay in the build tree.
include(GNUInstallDirs)

set(cracktro_programs cracktro cracktro-frames cracktro-video sc68-render)
set_target_properties(${cracktro_programs} m68k-conformance make_art
                      PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
install(TARGETS ${cracktro_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The intro as one of XScreenSaver's hacks: its settings' description where
# Debian's xscreensaver reads them, and the program where it looks for hacks,
# as a link to the one in bin/ (relative, so that any prefix keeps it whole).
install(FILES ${CMAKE_SOURCE_DIR}/data/xscreensaver/cracktro.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/xscreensaver)
file(CREATE_LINK ../../${CMAKE_INSTALL_BINDIR}/cracktro ${CMAKE_BINARY_DIR}/xscreensaver/cracktro
     SYMBOLIC)
install(FILES ${CMAKE_BINARY_DIR}/xscreensaver/cracktro
        DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver)

# The desktop's menu entry, its icon in the sizes menus and docks use (drawn
# by make_art from the same shapes as the window's icon), a man page for each
# program. make_art must run on the build machine, so a cross build leaves
# these to its own packaging.
if(NOT CMAKE_CROSSCOMPILING)
  install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/cracktro.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

  set(cracktro_icon_sizes 16 22 24 32 48 64 128 256)
  set(icon_dir ${CMAKE_BINARY_DIR}/icons)
  set(icon_files)
  set(icon_arguments)
  foreach(size ${cracktro_icon_sizes})
    list(APPEND icon_files ${icon_dir}/intro_icon_${size}.png)
    list(APPEND icon_arguments --png-size ${size})
    install(FILES ${icon_dir}/intro_icon_${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME cracktro.png)
  endforeach()
  add_custom_command(OUTPUT ${icon_files}
                     COMMAND make_art ${icon_arguments} ${icon_dir}
                     DEPENDS make_art
                     COMMENT "Drawing the menu icons")
  add_custom_target(cracktro_icons ALL DEPENDS ${icon_files})

  # Man pages carry the version and are installed compressed, as Debian's are.
  find_program(GZIP gzip REQUIRED)
  set(man_pages cracktro.6 cracktro-frames.1 cracktro-video.1 sc68-render.1)
  set(man_files)
  foreach(page ${man_pages})
    configure_file(${CMAKE_SOURCE_DIR}/docs/man/${page}.in ${CMAKE_BINARY_DIR}/man/${page} @ONLY)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/${page}.gz
                       COMMAND ${GZIP} -9nf -k ${CMAKE_BINARY_DIR}/man/${page}
                       DEPENDS ${CMAKE_BINARY_DIR}/man/${page}
                       COMMENT "Compressing the man page ${page}")
    list(APPEND man_files ${CMAKE_BINARY_DIR}/man/${page}.gz)
    string(REGEX MATCH "[0-9]$" section ${page})
    install(FILES ${CMAKE_BINARY_DIR}/man/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
  endforeach()
  add_custom_target(cracktro_man_pages ALL DEPENDS ${man_files})
  # The developers' tools' pages, to be read in the build tree
  # (man -l build/man/make_art.1).
  foreach(page m68k-conformance.1 make_art.1)
    configure_file(${CMAKE_SOURCE_DIR}/docs/man/${page}.in ${CMAKE_BINARY_DIR}/man/${page} @ONLY)
  endforeach()

endif()

# The README of the source tree is for building and testing: an installed
# program gets one for its user, about what is installed.
configure_file(${CMAKE_SOURCE_DIR}/docs/installed/README.md.in ${CMAKE_BINARY_DIR}/doc/README.md
               @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/doc/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Debian's copyright file in its machine-readable form, the licence's text
# taken from LICENSE: each line indented by one space, an empty line written
# as " .". The licence is the one Debian calls Expat.
file(READ ${CMAKE_SOURCE_DIR}/LICENSE licence_text)
string(FIND "${licence_text}" "${CRACKTRO_COPYRIGHT}" at)
string(LENGTH "${CRACKTRO_COPYRIGHT}" length)
math(EXPR at "${at} + ${length}")
string(SUBSTRING "${licence_text}" ${at} -1 licence_text)
string(STRIP "${licence_text}" licence_text)
string(REGEX REPLACE "\n\n" "\n.\n" licence_text "${licence_text}")
string(REGEX REPLACE "\n" "\n " licence_text "${licence_text}")
file(WRITE ${CMAKE_BINARY_DIR}/debian/copyright
     "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
     "Upstream-Name: cracktro\n"
     "Upstream-Contact: cracktro developers <cracktro@example.org>\n"
     "\n"
     "Files: *\n"
     "Copyright: ${CRACKTRO_COPYRIGHT_HOLDERS}\n"
     "License: Expat\n"
     "\n"
     "License: Expat\n"
     " ${licence_text}\n")
install(FILES ${CMAKE_BINARY_DIR}/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# A native package's changelog, compressed as Debian's are. Its newest entry
# must be this version.
file(STRINGS ${CMAKE_SOURCE_DIR}/data/debian/changelog changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^cracktro \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "data/debian/changelog begins \"${changelog_top}\": its newest entry "
                      "must be for version ${PROJECT_VERSION}")
endif()
# A program a user gets is a change a user sees: the changelog names each.
file(READ ${CMAKE_SOURCE_DIR}/data/debian/changelog changelog_text)
foreach(program ${cracktro_programs})
  string(REGEX MATCH "(^|[^a-z0-9-])${program}([^a-z0-9-]|$)" named "${changelog_text}")
  if(NOT named)
    message(FATAL_ERROR "data/debian/changelog does not name ${program}, which is installed: "
                        "give it its line")
  endif()
endforeach()
find_program(GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/debian/changelog.gz
                   COMMAND ${GZIP} -9nc ${CMAKE_SOURCE_DIR}/data/debian/changelog
                           > ${CMAKE_BINARY_DIR}/debian/changelog.gz
                   DEPENDS ${CMAKE_SOURCE_DIR}/data/debian/changelog
                   COMMENT "Compressing the changelog")
add_custom_target(cracktro_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/debian/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package: cpack -G DEB in the build tree.
set(CPACK_PACKAGE_NAME cracktro)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop remake of an Amiga crack intro")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "A shaded cube with four letters tumbles on an imitated 320 x 200 Amiga screen,\n"
       "drawn in software, while four pages of greetings are typed in a tiny bitmap\n"
       "font and a chip-music tune plays through the program's own 68000 and Paula\n"
       "emulation.\n"
       "Also holds the tools that render its frames and its music off-line.")
set(CPACK_PACKAGE_CONTACT "cracktro developers <cracktro@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Not "games": Debian keeps that section for packages with programs in
# /usr/games, and the intro is in /usr/bin beside its tools.
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link come from dpkg-shlibdeps. SDL opens libGL
# itself, which shlibdeps cannot see; OpenGL wants a driver (Mesa's) and SDL's
# message boxes X's core fonts.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri, xfonts-base")
# cracktro-video runs ffmpeg; nothing else needs it.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "ffmpeg")
include(CPack)
