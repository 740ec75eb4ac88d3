#!/usr/bin/env bash
# Builds the libraries a self-contained release carries: static, installed
# under PREFIX, with only what the program uses. Each recipe is one Debian
# source tree, unpacked by the release's build script.
#   linux    inside the Debian 11 root of the portable release, position-
#            independent; zlib is the root's own static library
#   windows  cross-built with mingw-w64 for 64-bit Windows; zlib is Debian's
#            mingw-w64 build (libz-mingw-w64-dev)
#   web      WebAssembly with emscripten (its environment set up by the
#            caller, scripts/lib/emscripten.sh): the image and sound
#            libraries only, zlib built here too, no SIMD, no threads
#
# usage: build-libraries.sh linux|windows|web PREFIX WORKDIR NAME=SOURCE-TREE...
set -euo pipefail
target=$1
prefix=$2
work=$3
shift 3
declare -A tree
for arg in "$@"; do tree[${arg%%=*}]=${arg#*=}; done

jobs=2
# Emscripten's wrappers set its compilers up for CMake and configure.
cmake_run=(cmake)
configure_run=()
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
cmake_static=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix"
  -DCMAKE_INSTALL_LIBDIR=lib -DBUILD_SHARED_LIBS=OFF)
case $target in
linux)
  export CFLAGS="-O2 -fPIC" CXXFLAGS="-O2 -fPIC"
  zlib=/usr/lib/x86_64-linux-gnu/libz.a
  cmake_static+=(-DCMAKE_POSITION_INDEPENDENT_CODE=ON -DCMAKE_PREFIX_PATH="$prefix")
  configure_target=(--with-pic)
  x264_target=(--enable-pic)
  ffmpeg_target=(--enable-pic)
  # The display and sound libraries are opened at run time, where they are:
  # X11, Wayland, PulseAudio, PipeWire, ALSA. Not XInput 2 (nor XFixes, whose
  # pointer barriers need its types): SDL 2.26 calls it without asking whether
  # libXi was there (a full screen window crashed on closing where it was not),
  # and the presentation reads no mouse.
  sdl_target=(--with-pic --enable-video-x11 --enable-x11-shared --enable-video-wayland --enable-wayland-shared
    --enable-pulseaudio --enable-pulseaudio-shared --enable-pipewire --enable-pipewire-shared
    --enable-alsa --enable-alsa-shared --disable-jack --disable-sndio --disable-esd --disable-arts
    --disable-nas --disable-video-kmsdrm --disable-libudev --disable-rpath --disable-video-x11-xinput
    --disable-video-x11-xfixes)
  ;;
windows)
  host=x86_64-w64-mingw32
  export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig
  export CC=$host-gcc-posix CXX=$host-g++-posix AR=$host-ar RANLIB=$host-ranlib
  export CFLAGS="-O2" CXXFLAGS="-O2"
  zlib=/usr/$host/lib/libz.a
  cmake_static+=(-DCMAKE_TOOLCHAIN_FILE="$(dirname "$(realpath "$0")")/../../cmake/mingw-w64-x86_64.cmake"
    -DCMAKE_FIND_ROOT_PATH="$prefix" -DZLIB_INCLUDE_DIR=/usr/$host/include)
  configure_target=(--host=$host)
  x264_target=(--host=$host --cross-prefix=$host-)
  ffmpeg_target=(--enable-cross-compile --target-os=mingw32 --arch=x86_64 --cross-prefix=$host- --cc="$CC"
    --cxx="$CXX" --pkg-config=pkg-config --enable-w32threads)
  # Windows' own video, OpenGL and sound (WASAPI, DirectSound, winmm) drivers.
  sdl_target=(--host=$host)
  ;;
web)
  export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig
  export CFLAGS="-O2" CXXFLAGS="-O2"
  zlib=$prefix/lib/libz.a
  cmake_run=(emcmake cmake)
  configure_run=(emconfigure)
  cmake_static+=(-DCMAKE_FIND_ROOT_PATH="$prefix" -DZLIB_INCLUDE_DIR="$prefix/include")
  # configure runs its test programs under node, as for the machine itself.
  configure_target=()
  png_target=(-DPNG_HARDWARE_OPTIMIZATIONS=OFF)
  # Its size checks run test programs under node, which answer wrong for a
  # 32-bit target: the sizes are given. Plain C, no SIMD.
  jpeg_target=(-DWITH_SIMD=OFF -DSIZE_T=4 -DUNSIGNED_LONG=4)
  # The portable C decoder, and no threads anywhere in the browser build.
  mpg123_target=(--with-cpu=generic)
  ;;
*)
  echo "usage: $0 linux|windows|web PREFIX WORKDIR NAME=SOURCE-TREE..." >&2
  exit 2
  ;;
esac

# A fresh copy of the source tree to build in, so the cache stays pristine.
build_dir() {
  rm -rf "${work:?}/$1"
  cp -a "${tree[$1]}" "$work/$1"
  cd "$work/$1"
}

build_kissfft() {
  build_dir kissfft
  # It takes GNU's install folders only on Unix; elsewhere they are named here.
  "${cmake_run[@]}" -S . -B build "${cmake_static[@]}" -DKISSFFT_DATATYPE=float -DKISSFFT_STATIC=ON \
    -DKISSFFT_TEST=OFF -DKISSFFT_TOOLS=OFF -DKISSFFT_PKGCONFIG=ON -DCMAKE_INSTALL_INCLUDEDIR=include
  cmake --build build -j $jobs && cmake --install build
}

build_libpng() {
  build_dir libpng1.6
  "${cmake_run[@]}" -S . -B build "${cmake_static[@]}" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DZLIB_LIBRARY="$zlib" ${png_target[@]+"${png_target[@]}"}
  cmake --build build -j $jobs && cmake --install build
}

build_libjpeg_turbo() {
  build_dir libjpeg-turbo
  # Its own install rules take a relative library folder as the build's.
  "${cmake_run[@]}" -S . -B build "${cmake_static[@]}" -DCMAKE_INSTALL_LIBDIR="$prefix/lib" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF ${jpeg_target[@]+"${jpeg_target[@]}"}
  cmake --build build -j $jobs && cmake --install build
}

build_mpg123() {
  build_dir mpg123
  ${configure_run[@]+"${configure_run[@]}"} ./configure "${configure_target[@]}" --prefix="$prefix" \
    --disable-shared --enable-static --disable-components --enable-libmpg123 \
    ${mpg123_target[@]+"${mpg123_target[@]}"}
  make -j $jobs && make install
}

build_x264() {
  build_dir x264
  ./configure "${x264_target[@]}" --prefix="$prefix" --enable-static --disable-cli --disable-opencl \
    --disable-avs --disable-swscale --disable-lavf --disable-ffms --disable-gpac --disable-lsmash
  make -j $jobs && make install
}

build_ffmpeg() {
  build_dir ffmpeg
  # What the capture uses: x264 and AAC encoders, the MP4, QuickTime and
  # Matroska muxers writing files, and the resampler; nothing found by itself.
  ./configure "${ffmpeg_target[@]}" --prefix="$prefix" --enable-static --disable-shared \
    --enable-gpl --disable-autodetect --disable-programs --disable-doc --disable-network \
    --disable-avdevice --disable-avfilter --disable-swscale --disable-postproc \
    --disable-everything --enable-libx264 --enable-encoder=libx264,aac \
    --enable-muxer=mp4,mov,matroska --enable-protocol=file \
    --pkg-config-flags=--static --extra-cflags="-I$prefix/include" --extra-ldflags="-L$prefix/lib"
  make -j $jobs && make install
}

build_zlib() {
  build_dir zlib
  # zlib's configure takes its compiler from CC, which emconfigure sets.
  "${configure_run[@]}" ./configure --prefix="$prefix" --static
  make -j $jobs libz.a && make install
}

build_sdl2() {
  build_dir libsdl2
  ./configure "${sdl_target[@]}" --prefix="$prefix" --disable-shared --enable-static
  make -j $jobs && make install
}

mkdir -p "$prefix" "$work"
if [ "$target" = web ]; then
  build_zlib
  build_kissfft
  build_libpng
  build_libjpeg_turbo
  build_mpg123
  exit 0
fi
build_kissfft
build_libpng
build_libjpeg_turbo
build_mpg123
build_x264
build_ffmpeg
build_sdl2
