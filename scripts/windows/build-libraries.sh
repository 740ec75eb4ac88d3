#!/usr/bin/env bash
# Cross-builds for 64-bit Windows the libraries quillane.exe carries: static,
# installed under PREFIX, with only what the program uses. Each recipe is one
# Debian source tree, unpacked by build-windows.sh. zlib is Debian's own
# mingw-w64 build (libz-mingw-w64-dev).
#
# usage: build-libraries.sh TOOLCHAIN-FILE PREFIX WORKDIR NAME=SOURCE-TREE...
set -euo pipefail
toolchain=$1
prefix=$2
work=$3
shift 3
declare -A tree
for arg in "$@"; do tree[${arg%%=*}]=${arg#*=}; done

host=x86_64-w64-mingw32
sysroot=/usr/$host
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig
export CC=$host-gcc-posix CXX=$host-g++-posix AR=$host-ar RANLIB=$host-ranlib
export CFLAGS="-O2" CXXFLAGS="-O2"
jobs=2
cmake_static=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib -DCMAKE_FIND_ROOT_PATH="$prefix"
  -DBUILD_SHARED_LIBS=OFF)

# A fresh copy of the source tree to build in, so the cache stays pristine.
build_dir() {
  rm -rf "$work/$1"
  cp -a "${tree[$1]}" "$work/$1"
  cd "$work/$1"
}

build_kissfft() {
  build_dir kissfft
  # It takes GNU's install folders only on Unix; elsewhere they are named here.
  cmake -S . -B build "${cmake_static[@]}" -DKISSFFT_DATATYPE=float -DKISSFFT_STATIC=ON \
    -DKISSFFT_TEST=OFF -DKISSFFT_TOOLS=OFF -DKISSFFT_PKGCONFIG=ON -DCMAKE_INSTALL_INCLUDEDIR=include
  cmake --build build -j $jobs && cmake --install build
}

build_libpng() {
  build_dir libpng1.6
  cmake -S . -B build "${cmake_static[@]}" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DZLIB_LIBRARY=$sysroot/lib/libz.a -DZLIB_INCLUDE_DIR=$sysroot/include
  cmake --build build -j $jobs && cmake --install build
}

build_libjpeg_turbo() {
  build_dir libjpeg-turbo
  # Its own install rules take a relative library folder as the build's.
  cmake -S . -B build "${cmake_static[@]}" -DCMAKE_INSTALL_LIBDIR="$prefix/lib" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF
  cmake --build build -j $jobs && cmake --install build
}

build_mpg123() {
  build_dir mpg123
  ./configure --host=$host --prefix="$prefix" --disable-shared --enable-static \
    --disable-components --enable-libmpg123
  make -j $jobs && make install
}

build_x264() {
  build_dir x264
  ./configure --host=$host --cross-prefix=$host- --prefix="$prefix" --enable-static \
    --disable-cli --disable-opencl --disable-avs --disable-swscale --disable-lavf --disable-ffms \
    --disable-gpac --disable-lsmash
  make -j $jobs && make install
}

build_ffmpeg() {
  build_dir ffmpeg
  # What the capture uses: x264 and AAC encoders, the MP4, QuickTime and
  # Matroska muxers writing files, and the resampler; nothing found by itself.
  ./configure --prefix="$prefix" --enable-cross-compile --target-os=mingw32 --arch=x86_64 \
    --cross-prefix=$host- --cc=$CC --cxx=$CXX --pkg-config=pkg-config \
    --enable-static --disable-shared \
    --enable-gpl --disable-autodetect --disable-programs --disable-doc --disable-network \
    --disable-avdevice --disable-avfilter --disable-swscale --disable-postproc \
    --disable-everything --enable-libx264 --enable-encoder=libx264,aac \
    --enable-muxer=mp4,mov,matroska --enable-protocol=file --enable-w32threads \
    --pkg-config-flags=--static --extra-cflags="-I$prefix/include" --extra-ldflags="-L$prefix/lib"
  make -j $jobs && make install
}

build_sdl2() {
  build_dir libsdl2
  # Windows' own video, OpenGL and sound (WASAPI, DirectSound, winmm) drivers.
  ./configure --host=$host --prefix="$prefix" --disable-shared --enable-static
  make -j $jobs && make install
}

mkdir -p "$prefix" "$work"
build_kissfft
build_libpng
build_libjpeg_turbo
build_mpg123
build_x264
build_ffmpeg
build_sdl2
