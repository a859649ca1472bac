# Our two tunes, main_tune and dialog_tune. Each song's text
# (data/tunes/NAME.tune) is compiled by tune-compile into the 68000 source of
# its music data, assembled with its replay routine for the images' load
# address and packed by tune-pack into NAME.sc68 in the build tree.
#
# The images are committed beside the songs, so that a build that cannot make
# them (no 68000 assembler, or a cross build whose host tools do not run here)
# still has them; a build that makes them checks that they are byte for byte
# the committed ones. After changing a song or a routine:
#   cmake --build build --target tunes_update
# copies the images just built over the committed ones.
#
# Included from the music library's CMakeLists: adds the library `tunes`
# (main_tune_image, dialog_tune_image and their lengths, tunes.h) and links
# `music` to it. As a script (-DTUNE_BUILT=... -DTUNE_COMMITTED=...
# -DTUNE_STAMP=...) it is the check.

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED TUNE_BUILT)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${TUNE_BUILT}" "${TUNE_COMMITTED}"
                  RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "${TUNE_BUILT} is not the committed ${TUNE_COMMITTED}: "
                        "if the song or its routine changed on purpose, build the target "
                        "tunes_update and commit the new image")
  endif()
  file(TOUCH "${TUNE_STAMP}")
  return()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/embed.cmake)

set(tunes_source_dir ${CMAKE_SOURCE_DIR}/data/tunes)
set(tunes_build_dir ${CMAKE_BINARY_DIR}/tunes)
set(tunes_load_address 0x28EB8)
# Each tune and the size of its music data in the image. Both images carry
# the same credits (tune-pack's own): the composer's name as title.
set(tunes_sizes main_tune 29056 dialog_tune 400)
set(tunes_routines ${tunes_source_dir}/common.s ${tunes_source_dir}/replay.s
                   ${tunes_source_dir}/replay_small.s)

find_program(M68K_AS m68k-linux-gnu-as)
find_program(M68K_LD m68k-linux-gnu-ld)
find_program(M68K_OBJCOPY m68k-linux-gnu-objcopy)
if(CMAKE_CROSSCOMPILING OR NOT M68K_AS OR NOT M68K_LD OR NOT M68K_OBJCOPY)
  set(tunes_made_here OFF)
  message(STATUS "Tunes: the committed images (no 68000 assembler, or a cross build)")
else()
  set(tunes_made_here ON)
endif()

file(MAKE_DIRECTORY ${tunes_build_dir})
add_library(tunes STATIC)
target_include_directories(tunes PUBLIC ${CMAKE_SOURCE_DIR}/src)
set(tunes_images)
set(tunes_checks)
set(tunes_updates)
while(tunes_sizes)
  list(POP_FRONT tunes_sizes name size)
  set(committed ${tunes_source_dir}/${name}.sc68)
  set(image ${tunes_build_dir}/${name}.sc68)
  if(tunes_made_here)
    set(out ${tunes_build_dir}/${name})
    add_custom_command(
      OUTPUT ${image}
      COMMAND $<TARGET_FILE:tune-compile> ${tunes_source_dir}/${name}.tune ${out}.s
      COMMAND ${M68K_AS} -m68000 -I ${tunes_source_dir} -o ${out}.o ${out}.s
      COMMAND ${M68K_LD} -Ttext=${tunes_load_address} -e ${tunes_load_address} -o ${out}.elf
              ${out}.o
      COMMAND ${M68K_OBJCOPY} -O binary ${out}.elf ${out}.bin
      COMMAND $<TARGET_FILE:tune-pack> ${out}.bin ${size} ${tunes_load_address} ${image}
      DEPENDS ${tunes_source_dir}/${name}.tune ${tunes_routines} tune-compile tune-pack
      COMMENT "Making the tune ${name}.sc68"
      VERBATIM)
    add_custom_command(
      OUTPUT ${out}.checked
      COMMAND ${CMAKE_COMMAND} -DTUNE_BUILT=${image} -DTUNE_COMMITTED=${committed}
              -DTUNE_STAMP=${out}.checked -P ${CMAKE_CURRENT_LIST_FILE}
      DEPENDS ${image} ${committed}
      COMMENT "Checking ${name}.sc68 against the committed image"
      VERBATIM)
    list(APPEND tunes_checks ${out}.checked)
    list(APPEND tunes_updates COMMAND ${CMAKE_COMMAND} -E copy ${image} ${committed})
  else()
    configure_file(${committed} ${image} COPYONLY)
  endif()
  list(APPEND tunes_images ${image})
  # What the program embeds is what the build made (the same bytes as the
  # committed image, once checked), or the committed image.
  cracktro_embed(tunes ${name}_image ${image} SIZE_SYMBOL ${name}_image_length)
endwhile()

if(tunes_made_here)
  add_custom_target(tunes_checked DEPENDS ${tunes_checks})
  add_dependencies(tunes tunes_checked)
  add_custom_target(tunes_update ${tunes_updates} DEPENDS ${tunes_images}
                    COMMENT "Copying the tunes just built over the committed images")
endif()

target_link_libraries(music PUBLIC tunes)
# So that sc68-render has something to play out of the box. The Windows
# package puts them in tunes\ beside the programs (windows_package.cmake).
if(NOT WIN32)
  include(GNUInstallDirs)
  install(FILES ${tunes_images} DESTINATION ${CMAKE_INSTALL_DATADIR}/cracktro/tunes)
endif()
