# The programs a user runs: built into bin/ of the build tree, where the
# README points.
set(cracktro_programs cracktro cracktro-frames sc68-render m68k-conformance make_art)
set_target_properties(${cracktro_programs} PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                                                      ${CMAKE_BINARY_DIR}/bin)
