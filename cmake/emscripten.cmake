# The web build with Debian's emscripten (3.1.6): its own toolchain file, with
# what Debian's packaging leaves to the user.
#
#   cmake -S . -B build-web -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten.cmake
#
# (scripts/web.sh build does this.)
set(EMSCRIPTEN_ROOT_PATH /usr/share/emscripten CACHE PATH "Where Debian installs emscripten")
include(${EMSCRIPTEN_ROOT_PATH}/cmake/Modules/Platform/Emscripten.cmake)

# emcc's JavaScript optimiser needs acorn, which Debian keeps among its own
# node modules rather than beside emcc: every compile and link is run with it
# in reach, so that the tree builds from any shell.
set(CMAKE_C_COMPILER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
set(CMAKE_CXX_COMPILER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
set(CMAKE_C_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
set(CMAKE_CXX_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
