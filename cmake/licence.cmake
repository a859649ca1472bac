# The copyright line, read from LICENSE so that --version, the Windows
# programs' properties and the Debian copyright file say what LICENSE says.
file(STRINGS ${CMAKE_SOURCE_DIR}/LICENSE CRACKTRO_COPYRIGHT REGEX "^Copyright \\(c\\) " LIMIT_COUNT 1)
if(NOT CRACKTRO_COPYRIGHT)
  message(FATAL_ERROR "LICENSE has no line \"Copyright (c) YEARS HOLDER\"")
endif()
# The years and the holder alone, as Debian's copyright file wants them.
string(REGEX REPLACE "^Copyright \\(c\\) " "" CRACKTRO_COPYRIGHT_HOLDERS "${CRACKTRO_COPYRIGHT}")
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/data/debian/changelog)
