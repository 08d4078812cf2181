#!/usr/bin/env bash
# Installs the Debian packages the build needs (only those missing) and
# configures a build folder.
# Usage: scripts/setup.sh [build-dir] [build-type] [CMake arguments...]
# Arguments after the build type go to CMake as they are (after the script's
# own, so they win), for instance -Dpxr_DIR=/opt/usd/lib/cmake/pxr or
# -DORVANE_BUILD_BENCH=OFF. Without OpenUSD the Hydra parts are left out
# with a notice (-DCMAKE_DISABLE_FIND_PACKAGE_pxr=ON leaves them out on
# purpose, and nothing is unpacked); -DORVANE_REQUIRE_USD=ON makes that an
# error of the configure step (scripts/test.sh passes it when
# ORVANE_REQUIRE_USD is set in its environment, as .ci/run does).
# Build types: Release, Checked (what the tests run), Sanitize (address and
# undefined-behaviour sanitizers, with the fuzz targets) and ThreadSanitize;
# the sanitizer types are built with clang, which the script installs too.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
type=${2:-Release}
shift $(($# < 2 ? $# : 2))
extra=("$@")

packages=(
  build-essential cmake ninja-build ccache pkg-config
  libembree-dev libtbb-dev libspdlog-dev libfmt-dev libzstd-dev liblmdb-dev
  nlohmann-json3-dev libosd-dev libopenvdb-dev libnanovdb-dev
  libboost-iostreams-dev libblosc-dev libopenexr-dev libimath-dev
  libopenimageio-dev libstb-dev zlib1g-dev libeigen3-dev libxxhash-dev
  googletest libgtest-dev libbenchmark-dev
)
# OpenUSD for the Hydra delegate, its tests and orvane-usd: the install that
# pxr_DIR names, else the prebuilt archive beside the checkout
# (../shared/thirdparty/openusd), unpacked once into the build folder (it
# needs zstd); with neither, CMake leaves those parts out.
usd_unpack=$root/../shared/thirdparty/openusd/unpack.sh
usd_off=""
for arg in "${extra[@]}"; do
  if [ "$arg" = -DCMAKE_DISABLE_FIND_PACKAGE_pxr=ON ]; then usd_off=1; fi
done
if [ -z "$usd_off" ] && [ -z "${pxr_DIR:-}" ] && [ -f "$usd_unpack" ] && [ "$type" != Sanitize ] && [ "$type" != ThreadSanitize ]; then packages+=(zstd); fi
compilers=()
case "$type" in
  Sanitize|ThreadSanitize)
    # clang for libFuzzer, its sanitizer runtimes, llvm-symbolizer for the
    # reports' stack traces.
    packages+=(clang libclang-rt-14-dev llvm)
    # Benchmarks measure nothing useful under a sanitizer; not built.
    compilers=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DORVANE_BUILD_BENCH=OFF)
    ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update -qq
  $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

usd=()
if [ -n "$usd_off" ]; then
  usd=() # left out on purpose: no install named, none unpacked
elif [ -n "${pxr_DIR:-}" ]; then
  usd=(-Dpxr_DIR="$pxr_DIR")
elif [ ${#compilers[@]} -gt 0 ]; then
  # The prebuilt archive is built with g++, and its headers declare some
  # types differently under clang (TfHashMap, for one), so a clang build
  # cannot link against it: the sanitizer builds leave the Hydra parts out
  # unless pxr_DIR names an install built with clang.
  usd=(-DCMAKE_DISABLE_FIND_PACKAGE_pxr=ON)
elif [ -f "$usd_unpack" ]; then
  usd=(-Dpxr_DIR="$(bash "$usd_unpack" "$build/thirdparty")")
fi

# The core's layers compile against a precompiled header (src/CMakeLists.txt),
# which the compiler cache only takes with this sloppiness; without it every
# such compile would run uncached.
launcher="env;CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:+$CCACHE_SLOPPINESS,}pch_defines,time_macros;ccache"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$type" "${compilers[@]}" "${usd[@]}" \
  -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher" -DCMAKE_C_COMPILER_LAUNCHER="$launcher" "${extra[@]}" >/dev/null
echo "setup: configured $build ($type)"
