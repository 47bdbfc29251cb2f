#!/usr/bin/env bash
# Installs what the three builds need and builds OpenCV core+imgproc for MinGW x86_64 once per
# machine. Idempotent: on a machine that is set up it only checks and returns.
#
# The OpenCV build lives in a folder named after what made it (OpenCV's version, the MinGW
# compiler's, a digest of the build settings); OPENCV_MINGW_CACHE is a link to the current one,
# switched atomically, so a build that uses the previous one is never left without it. Its
# .done file holds the whole key: a change of any part rebuilds.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive

die() { echo "setup: $*" >&2; exit 1; }

packages=(
  g++ cmake ninja-build make pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev libopencv-dev
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix mingw-w64-tools libz-mingw-w64-dev
  wine64 wine32:i386 libc6:i386 xvfb xauth imagemagick msitools wixl dpkg-dev
  clang libclang-rt-14-dev
  mmdebstrap qemu-system-x86 qemu-utils  # the emulated 32-bit runner, where no 32-bit code runs
  libpng-dev zlib1g-dev  # tests only: the installer's PNG decoder is checked against them
)

# The shipped programs are 32-bit: Wine's 32-bit side comes from Debian's i386 packages.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "setup: adding the i386 architecture"
  $SUDO dpkg --add-architecture i386 || die "could not add the i386 architecture"
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  $SUDO apt-get update -qq || die "apt-get update failed"
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null ||
    die "could not install ${missing[*]}"
fi

# OpenCV for MinGW lives outside the checkout, shared by every clone on this machine.
OPENCV_CACHE="${OPENCV_MINGW_CACHE:-/var/cache/kestrova/opencv-mingw64}"
OPENCV_CACHE=${OPENCV_CACHE%/}

toolchain='set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)'
# shellcheck disable=SC2054 # the commas belong to the values
settings=(
  -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_LIST=core,imgproc -DBUILD_SHARED_LIBS=OFF
  -DBUILD_ZLIB=OFF -DBUILD_TESTS=OFF -DBUILD_PERF_TESTS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOCS=OFF
  -DBUILD_opencv_apps=OFF -DBUILD_JAVA=OFF -DBUILD_opencv_python3=OFF -DBUILD_opencv_python2=OFF
  -DOPENCV_GENERATE_PKGCONFIG=OFF -DCV_TRACE=OFF -DCPU_BASELINE=SSE2 -DCPU_DISPATCH=
)
for f in FFMPEG DSHOW MSMF IPP ITT OPENCL EIGEN LAPACK JPEG PNG TIFF WEBP OPENJPEG JASPER OPENEXR \
         IMGCODEC_HDR PROTOBUF ADE QUIRC GSTREAMER VTK GTK QT WIN32UI CUDA OPENGL 1394 V4L; do
  settings+=("-DWITH_$f=OFF")
done

# The host's OpenCV and the MinGW one come from the same Debian source version.
opencv_version=$(dpkg-query -W -f='${source:Version}' libopencv-dev)
compiler_version=$(dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix)
digest=$(printf '%s\n' "$toolchain" "${settings[@]}" | sha256sum | cut -c1-12)
key="opencv $opencv_version; g++-mingw-w64-x86-64-posix $compiler_version; settings $digest"
suffix=$(printf '%s' "$opencv_version-$(printf '%s' "$compiler_version" | sha256sum | cut -c1-8)-$digest" |
         tr -c 'A-Za-z0-9.+_-' '_')
target="$OPENCV_CACHE-$suffix"

ready() { [ "$(cat "$1/.done" 2>/dev/null)" = "$key" ]; }

if ! ready "$OPENCV_CACHE"; then
  $SUDO mkdir -p "$(dirname "$OPENCV_CACHE")"
  [ -e "$OPENCV_CACHE.lock" ] || $SUDO touch "$OPENCV_CACHE.lock"
  # Two clones on one machine must not build it together: the second waits, then finds it done.
  exec 8<"$OPENCV_CACHE.lock"
  if ! flock -n 8; then
    echo "setup: another setup is building OpenCV for MinGW; waiting for it"
    flock -w 3600 8 || die "the other OpenCV build held $OPENCV_CACHE.lock for an hour"
  fi
fi

if ! ready "$OPENCV_CACHE" && ! ready "$target"; then
  echo "setup: building OpenCV core+imgproc for MinGW x86_64 into $target (a few minutes)"
  # Debian's source package: needs deb-src entries in whichever layout this machine's apt uses.
  has_source() { apt-cache showsrc opencv 2>/dev/null | grep -x "Version: $opencv_version" >/dev/null; }
  if ! has_source; then
    changed=$($SUDO bash "$here/apt-deb-src.sh")
    [ -z "$changed" ] || echo "setup: enabled source packages in ${changed//$'\n'/ }"
    $SUDO apt-get update -qq || die "apt-get update failed"
    has_source || die "Debian's source package opencv $opencv_version is not available from apt's sources"
  fi

  work=""
  building=""
  cleanup() {
    [ -z "$work" ] || rm -rf "$work"
    [ -z "$building" ] || $SUDO rm -rf "$building"
  }
  trap cleanup EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  work=$(mktemp -d /tmp/opencv-src.XXXXXX)
  # Whatever a failed attempt left here is incomplete.
  building=$target
  $SUDO rm -rf "$target"

  run_logged() {  # WHAT LOG COMMAND...: a failure shows the log's tail and stops setup
    local what=$1 log=$2
    shift 2
    if ! "$@" >"$log" 2>&1; then
      tail -n 40 "$log" >&2
      cp "$log" "/tmp/opencv-mingw64-$what.log" 2>/dev/null || true
      die "OpenCV $what failed (whole log in /tmp/opencv-mingw64-$what.log)"
    fi
  }
  run_logged fetch "$work/fetch.log" bash -c "cd '$work' && apt-get source -q --download-only 'opencv=$opencv_version' &&
                                              dpkg-source -x --no-check ./*.dsc src"
  printf '%s\n' "$toolchain" >"$work/toolchain.cmake"
  run_logged configure "$work/configure.log" cmake -S "$work/src" -B "$work/build" "${settings[@]}" \
    -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" -DCMAKE_INSTALL_PREFIX="$target"
  run_logged build "$work/build.log" cmake --build "$work/build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
  run_logged install "$work/install.log" $SUDO cmake --install "$work/build"
  printf '%s\n' "$key" | $SUDO tee "$target/.done" >/dev/null
  building=""
fi

if ! ready "$OPENCV_CACHE"; then
  # Point the link at the new build in one rename. A cache from before the keyed folders is a
  # plain folder, which a rename cannot replace by a link: it is moved aside just before.
  previous=$(readlink "$OPENCV_CACHE" 2>/dev/null || true)
  $SUDO ln -sfn "$(basename "$target")" "$OPENCV_CACHE.link.$$"
  aside=""
  if [ -d "$OPENCV_CACHE" ] && [ ! -L "$OPENCV_CACHE" ]; then
    aside="$OPENCV_CACHE.old.$$"
    $SUDO mv "$OPENCV_CACHE" "$aside"
  fi
  $SUDO mv -T "$OPENCV_CACHE.link.$$" "$OPENCV_CACHE"
  [ -z "$aside" ] || $SUDO rm -rf "$aside"
  # Trees configured against the previous build refer to its own folder: keep that one, remove
  # older builds (only folders that this script made, known by their marker).
  for old in "$OPENCV_CACHE"-*; do
    if [ -d "$old" ] && [ ! -L "$old" ] && [[ "$(head -c 7 "$old/.done" 2>/dev/null)" == "opencv " ]] &&
       [ "$old" != "$target" ] && [ "$(basename "$old")" != "$previous" ]; then
      $SUDO rm -rf "$old"
    fi
  done
fi
# Some kernels run no 32-bit program even with everything installed: there the 32-bit
# programs run in the emulated runner, whose image is built here once.
# shellcheck source=tools/wine-find.sh
. "$here/wine-find.sh"
wine_find setup || die "Wine is not usable"
refusal=$(wine_32bit_native_refusal)
if [ -z "$refusal" ]; then
  echo "setup: 32-bit programs run on this machine"
else
  echo "setup: 32-bit programs do not run on this machine ($refusal): they run in the emulated 32-bit runner"
  bash "$here/runner32.sh" image || die "the emulated 32-bit runner's image could not be built"
fi
echo "setup: ready (OpenCV for MinGW in $OPENCV_CACHE -> $(basename "$target"))"
