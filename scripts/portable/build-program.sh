#!/usr/bin/env bash
# Builds the program alone, inside the Debian 11 root, against the static
# libraries under PREFIX: the C++ runtime linked in, and the system's GL
# library (libGL.so.1, which every GL driver provides, not GLVND's parts) the
# only one besides glibc it is linked to. GCC 10 notes that its
# vectors passed by value change the ABI: the program is built whole with one
# compiler, and no vector crosses into another's code, so the note is off.
#
# usage: build-program.sh SOURCE BUILD PREFIX
set -euo pipefail
source=$1
build=$2
prefix=$3
# pkg-config answers with the static libraries' own dependencies too.
mkdir -p "$build"
printf '#!/bin/sh\nexec pkg-config --static "$@"\n' >"$build/pkg-config-static"
chmod +x "$build/pkg-config-static"
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
lib=/usr/lib/x86_64-linux-gnu
cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DQUILLANE_TESTS=OFF -DQUILLANE_BENCHMARKS=OFF -DQUILLANE_MEDIA=OFF -DQUILLANE_WERROR=ON \
  -DCMAKE_PREFIX_PATH="$prefix" -DPKG_CONFIG_EXECUTABLE="$build/pkg-config-static" \
  -DZLIB_LIBRARY=$lib/libz.a -DOPENGL_glu_LIBRARY=$lib/libGLU.a -DOpenGL_GL_PREFERENCE=LEGACY \
  -DCMAKE_EXE_LINKER_FLAGS="-static-libstdc++ -static-libgcc" \
  -DCMAKE_CXX_FLAGS="-Wno-psabi"
cmake --build "$build" -j 2 --target quillane
