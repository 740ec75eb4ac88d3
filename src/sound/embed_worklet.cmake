# Writes the worklet's script into a header as one string, so that the
# program carries it and the page needs no file of its own for it.
# cmake -DIN=web_audio_worklet.js -DOUT=web_audio_worklet_source.h -P embed_worklet.cmake
file(READ "${IN}" script)
string(FIND "${script}" ")worklet\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${IN} holds the string's closing delimiter")
endif()
file(WRITE "${OUT}.tmp" "#pragma once\n\n// Made from web_audio_worklet.js by embed_worklet.cmake.\ninline constexpr char kWebAudioWorkletSource[] = R\"worklet(${script})worklet\";\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different "${OUT}.tmp" "${OUT}")
file(REMOVE "${OUT}.tmp")
