# Embeds a binary file as a byte array.
#
# Included:   cracktro_embed(TARGET SYMBOL FILE [SIZE_SYMBOL NAME]) adds a generated
#             source that defines `extern const unsigned char SYMBOL[]` and
#             `extern const size_t SYMBOL_size` (or NAME) to TARGET, rebuilt when
#             FILE changes.
# As script:  cmake -DEMBED_INPUT=... -DEMBED_OUTPUT=... -DEMBED_SYMBOL=...
#             [-DEMBED_SIZE_SYMBOL=...] -P embed.cmake

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED EMBED_INPUT)
  if(NOT EMBED_SIZE_SYMBOL)
    set(EMBED_SIZE_SYMBOL ${EMBED_SYMBOL}_size)
  endif()
  file(READ "${EMBED_INPUT}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # 16 bytes a line keeps the generated file readable.
  string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n    " bytes "${bytes}")
  if(size EQUAL 0)
    set(bytes "0")
  endif()
  file(WRITE "${EMBED_OUTPUT}"
    "// Generated from ${EMBED_INPUT}; do not edit.\n"
    "#include <cstddef>\n\n"
    "extern const unsigned char ${EMBED_SYMBOL}[];\n"
    "extern const size_t ${EMBED_SIZE_SYMBOL};\n"
    "alignas(4) const unsigned char ${EMBED_SYMBOL}[] = {\n    ${bytes}\n};\n"
    "const size_t ${EMBED_SIZE_SYMBOL} = ${size};\n")
  return()
endif()

set(CRACKTRO_EMBED_SCRIPT "${CMAKE_CURRENT_LIST_FILE}")

function(cracktro_embed target symbol input)
  cmake_parse_arguments(ARG "" "SIZE_SYMBOL" "" ${ARGN})
  if(NOT ARG_SIZE_SYMBOL)
    set(ARG_SIZE_SYMBOL ${symbol}_size)
  endif()
  get_filename_component(input "${input}" ABSOLUTE)
  set(output "${CMAKE_CURRENT_BINARY_DIR}/embed_${symbol}.cpp")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND ${CMAKE_COMMAND} -DEMBED_INPUT=${input} -DEMBED_OUTPUT=${output}
            -DEMBED_SYMBOL=${symbol} -DEMBED_SIZE_SYMBOL=${ARG_SIZE_SYMBOL}
            -P "${CRACKTRO_EMBED_SCRIPT}"
    DEPENDS "${input}" "${CRACKTRO_EMBED_SCRIPT}"
    COMMENT "Embedding ${input}"
    VERBATIM)
  target_sources(${target} PRIVATE "${output}")
endfunction()
