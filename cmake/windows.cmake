# What the Windows cross build needs beside the toolchain file: GoogleTest
# built from Debian's source package, and Wine to run the tests.

set(CRACKTRO_GTEST_SOURCE /usr/src/googletest CACHE PATH
    "GoogleTest sources (Debian package googletest)")
if(NOT EXISTS "${CRACKTRO_GTEST_SOURCE}/CMakeLists.txt")
  message(FATAL_ERROR "The cross build needs ${CRACKTRO_GTEST_SOURCE} (scripts/setup.sh)")
endif()
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory("${CRACKTRO_GTEST_SOURCE}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
# Its own targets come with the GTest:: names that the tests link.
foreach(library gtest gtest_main gmock gmock_main)
  # Not our code: its warnings are not ours to fix.
  target_compile_options(${library} PRIVATE -w)
endforeach()

# What cpack names the package (windows_package.cmake).
set(CRACKTRO_PACKAGE_NAME cracktro-${PROJECT_VERSION}-win64)

# MinGW's <cmath> names M_PI and its kin only when asked; glibc's always does.
# Its own C99 printf (linked in like the rest) knows %zu and the like, which
# the system's C runtime does not.
add_compile_definitions(_USE_MATH_DEFINES __USE_MINGW_ANSI_STDIO=1)

# Tests are listed when CTest runs them, under Wine, not while building, and
# Wine takes longer to start a program than the listing's usual 5 seconds.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
include(GoogleTest)
function(gtest_discover_tests target)
  _gtest_discover_tests(${target} ${ARGN} DISCOVERY_TIMEOUT 120)
endfunction()

# Every Windows program the build runs (test discovery, the tests themselves)
# goes through Wine in a prefix of the build tree's own.
find_program(CRACKTRO_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(CRACKTRO_WINE NAMES wine64 wine)
get_filename_component(wine_dir "${CRACKTRO_WINE}" DIRECTORY)
find_program(CRACKTRO_WINESERVER NAMES wineserver64 wineserver PATHS "${wine_dir}" /usr/lib/wine)
# Wine's own fonts (Debian's fonts-wine), which the prefix gets a copy of.
find_path(CRACKTRO_WINE_FONTS marlett.ttf PATHS /usr/share/wine/fonts NO_DEFAULT_PATH
          NO_CMAKE_FIND_ROOT_PATH)
if(NOT CRACKTRO_WINE OR NOT CRACKTRO_WINESERVER OR NOT CRACKTRO_WINE_FONTS)
  message(FATAL_ERROR "The cross build runs its tests under Wine (scripts/setup.sh)")
endif()
set(CRACKTRO_WINEPREFIX "${CMAKE_BINARY_DIR}/wine-prefix")
configure_file("${CMAKE_CURRENT_LIST_DIR}/wine_run.sh.in" "${CMAKE_BINARY_DIR}/wine_run.sh"
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE
               @ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_BINARY_DIR}/wine_run.sh")
