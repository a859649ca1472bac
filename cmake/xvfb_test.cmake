# Tests that need a display, each on an X server of its own
# (tests/support/xvfb_run.sh, which picks a free display itself).
#
#   cracktro_add_xvfb_test(NAME <name> [SCREEN <width>x<height>x<depth>]
#                          COMMAND <command> [<argument>...])
#
# SCREEN is the server's one screen (xvfb_run.sh's 1920x1080x24 unless
# given). In the sanitizer tree such a test checks for no leaks
# (cracktro_without_leak_check).
#
#   cracktro_without_leak_check(<test>...)
#
# For tests that run SDL against a display or the real program: SDL's D-Bus
# connection and the GL driver keep allocations until exit, which
# LeakSanitizer would report as the test's own.

function(cracktro_without_leak_check)
  if(CRACKTRO_SANITIZE)
    set_property(TEST ${ARGN} APPEND PROPERTY ENVIRONMENT_MODIFICATION
                 "ASAN_OPTIONS=set:detect_leaks=0")
  endif()
endfunction()

function(cracktro_add_xvfb_test)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME;SCREEN" "COMMAND")
  if(NOT arg_NAME OR NOT arg_COMMAND OR arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "cracktro_add_xvfb_test(NAME name [SCREEN WxHxD] COMMAND ...), "
                        "not: ${ARGV}")
  endif()
  set(screen)
  if(arg_SCREEN)
    set(screen -s "-screen 0 ${arg_SCREEN}")
  endif()
  add_test(NAME ${arg_NAME} COMMAND bash ${CMAKE_SOURCE_DIR}/tests/support/xvfb_run.sh ${screen}
                                    ${arg_COMMAND})
  cracktro_without_leak_check(${arg_NAME})
endfunction()
