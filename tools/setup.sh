#!/usr/bin/env bash
# Installs what the three builds need and builds OpenCV core+imgproc for MinGW x86_64 once per
# machine. Idempotent: on a machine that is set up it only checks and returns.
set -euo pipefail

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

packages=(
  g++ cmake ninja-build make pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev libopencv-dev
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix mingw-w64-tools libz-mingw-w64-dev
  wine64 xvfb xauth msitools wixl dpkg-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# OpenCV for MinGW lives outside the checkout, shared by every clone on this machine.
OPENCV_CACHE="${OPENCV_MINGW_CACHE:-/var/cache/kestrova/opencv-mingw64}"
if [ ! -f "$OPENCV_CACHE/.done" ]; then
  echo "setup: building OpenCV core+imgproc for MinGW x86_64 into $OPENCV_CACHE"
  if ! grep -q '^Types: deb deb-src' /etc/apt/sources.list.d/debian.sources; then
    $SUDO sed -i 's/^Types: deb$/Types: deb deb-src/' /etc/apt/sources.list.d/debian.sources
    $SUDO apt-get update -qq
  fi
  work=$(mktemp -d /tmp/opencv-src.XXXXXX)
  (cd "$work" && apt-get source -qq --download-only opencv >/dev/null && dpkg-source -x --no-check ./*.dsc src >/dev/null)
  cat > "$work/toolchain.cmake" <<'TC'
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
TC
  off=()
  for f in FFMPEG DSHOW MSMF IPP ITT OPENCL EIGEN LAPACK JPEG PNG TIFF WEBP OPENJPEG JASPER OPENEXR \
           IMGCODEC_HDR PROTOBUF ADE QUIRC GSTREAMER VTK GTK QT WIN32UI CUDA OPENGL 1394 V4L; do
    off+=("-DWITH_$f=OFF")
  done
  cmake -S "$work/src" -B "$work/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$OPENCV_CACHE" -DBUILD_LIST=core,imgproc -DBUILD_SHARED_LIBS=OFF \
    -DBUILD_ZLIB=OFF -DBUILD_TESTS=OFF -DBUILD_PERF_TESTS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOCS=OFF \
    -DBUILD_opencv_apps=OFF -DBUILD_JAVA=OFF -DBUILD_opencv_python3=OFF -DBUILD_opencv_python2=OFF \
    -DOPENCV_GENERATE_PKGCONFIG=OFF -DCV_TRACE=OFF -DCPU_BASELINE=SSE2 -DCPU_DISPATCH= \
    "${off[@]}" >"$work/configure.log" 2>&1 || { tail -40 "$work/configure.log"; exit 1; }
  cmake --build "$work/build" --parallel "$(nproc)" >"$work/build.log" 2>&1 || { tail -40 "$work/build.log"; exit 1; }
  $SUDO cmake --install "$work/build" >/dev/null
  $SUDO touch "$OPENCV_CACHE/.done"
  rm -rf "$work"
fi
echo "setup: ready (OpenCV for MinGW in $OPENCV_CACHE)"
