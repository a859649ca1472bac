# The committed art is exactly what the generator draws.
file(MAKE_DIRECTORY "${OUT}")
# EMULATOR runs a cross-built generator (Wine); empty for the native one.
execute_process(COMMAND ${EMULATOR} "${MAKE_ART}" "${OUT}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "make_art failed: ${result}")
endif()
foreach(name intro_icon.ico intro_cursor.cur launcher_picture.bmp)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${OUT}/${name}" "${DATA}/${name}"
                  RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "data/${name} is not what make_art draws")
  endif()
endforeach()
