# The web build's part of the top CMakeLists: the program's libraries over
# emscripten's GL and no threads, linked into build-web/site/cracktro.js and
# cracktro.wasm beside our own index.html.
if(NOT TARGET OpenGL::GL)
  # emscripten's GL and GLU come with its own link: nothing to find.
  add_library(OpenGL::GL INTERFACE IMPORTED)
  add_library(OpenGL::GLU INTERFACE IMPORTED)
endif()
# Without -pthread the standard library's mutexes are the single-threaded
# ones, which is what a page without cross-origin isolation can have.
if(NOT TARGET Threads::Threads)
  add_library(Threads::Threads INTERFACE IMPORTED)
endif()
set(Threads_FOUND TRUE)
set(CMAKE_THREAD_LIBS_INIT "")

set(CRACKTRO_SITE_DIR ${CMAKE_BINARY_DIR}/site)
cracktro_add_program()
# The contracts' pages for the browser tests.
add_subdirectory(tests/web)
