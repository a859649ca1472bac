# Assembles 68000 sources with Debian's binutils-m68k-linux-gnu and embeds the
# flat binary as a byte array:
#
#   m68k_asm_embed(<target> <source.s> <symbol> [ADDRESS <load address>])
#
# adds a generated source to <target> that defines
#   extern const uint8_t <symbol>[];  extern const size_t <symbol>_size;
# The code is linked to run at ADDRESS (default 0x8000).

# The byte array itself is written by the same script that embeds the art.
include(${CMAKE_CURRENT_LIST_DIR}/embed.cmake)
find_program(M68K_AS m68k-linux-gnu-as)
find_program(M68K_LD m68k-linux-gnu-ld)
find_program(M68K_OBJCOPY m68k-linux-gnu-objcopy)

function(m68k_asm_embed target source symbol)
  cmake_parse_arguments(ARG "" "ADDRESS" "" ${ARGN})
  if(NOT ARG_ADDRESS)
    set(ARG_ADDRESS 0x8000)
  endif()
  if(NOT M68K_AS OR NOT M68K_LD OR NOT M68K_OBJCOPY)
    message(FATAL_ERROR "m68k_asm_embed needs binutils-m68k-linux-gnu (scripts/setup.sh)")
  endif()
  get_filename_component(source "${source}" ABSOLUTE)
  get_filename_component(source_dir "${source}" DIRECTORY)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/m68k_asm/${symbol}")
  add_custom_command(
    OUTPUT "${out}.cpp"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/m68k_asm"
    COMMAND ${M68K_AS} -m68000 -I "${source_dir}" -o "${out}.o" "${source}"
    COMMAND ${M68K_LD} -Ttext=${ARG_ADDRESS} -e ${ARG_ADDRESS} -o "${out}.elf" "${out}.o"
    COMMAND ${M68K_OBJCOPY} -O binary "${out}.elf" "${out}.bin"
    COMMAND ${CMAKE_COMMAND} -DEMBED_INPUT=${out}.bin -DEMBED_OUTPUT=${out}.cpp
            -DEMBED_SYMBOL=${symbol} -P "${CRACKTRO_EMBED_SCRIPT}"
    DEPENDS "${source}" "${CRACKTRO_EMBED_SCRIPT}"
    COMMENT "Assembling ${source}"
    VERBATIM)
  target_sources(${target} PRIVATE "${out}.cpp")
endfunction()
