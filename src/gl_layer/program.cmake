# quillane_gles: the program once more, its GL-using libraries compiled a
# second time against the layer's headers and linked to GLESv2 instead of GL
# and GLU. The libraries that make no GL call are shared as they are built.
set(quillane_gl_libraries quillane_platform quillane_assets quillane_effects quillane_demo quillane_scenes)
set(quillane_plain_libraries quillane_driver quillane_capture quillane_presentation quillane_sound quillane_realtime)
set(quillane_gles_externals SDL2::SDL2 JPEG::JPEG PNG::PNG PkgConfig::MPG123 PkgConfig::KISSFFT)

foreach(library IN LISTS quillane_gl_libraries)
  get_target_property(sources ${library} SOURCES)
  get_target_property(directory ${library} SOURCE_DIR)
  set(paths)
  foreach(source IN LISTS sources)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${directory} OUTPUT_VARIABLE path)
    list(APPEND paths ${path})
    # A source's own options (set in its folder) hold for its second build too.
    get_source_file_property(options ${path} DIRECTORY ${directory} COMPILE_OPTIONS)
    if(options)
      set_source_files_properties(${path} DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} PROPERTIES COMPILE_OPTIONS "${options}")
    endif()
  endforeach()
  add_library(${library}_gles OBJECT ${paths})
  get_target_property(options ${library} COMPILE_OPTIONS)
  if(options)
    target_compile_options(${library}_gles PRIVATE ${options})
  endif()
  target_link_libraries(${library}_gles PRIVATE quillane_gl_layer quillane_warnings ${quillane_gles_externals})
endforeach()

add_executable(quillane_gles ${CMAKE_CURRENT_SOURCE_DIR}/driver/main.cpp)
foreach(library IN LISTS quillane_plain_libraries)
  target_sources(quillane_gles PRIVATE $<TARGET_OBJECTS:${library}>)
endforeach()
foreach(library IN LISTS quillane_gl_libraries)
  target_link_libraries(quillane_gles PRIVATE ${library}_gles)
endforeach()
target_link_libraries(quillane_gles PRIVATE quillane_gl_layer quillane_warnings ${quillane_gles_externals}
  PkgConfig::FFMPEG Threads::Threads ${CMAKE_DL_LIBS})
