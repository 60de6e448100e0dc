#!/usr/bin/env bash
# Installs what the build, the program and the tests need on Debian 12, then configures and builds:
# the CMake targets named as arguments, or everything (every test and benchmark too) without any.
# Safe to run again: apt skips what is installed, CMake and Ninja rebuild only what changed.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${ZENTROVA_BUILD_DIR:-$here/build}"

"$here/scripts/install-packages.sh"

export CCACHE_BASEDIR="$here"
export CCACHE_NOHASHDIR=1
# The framework's core reads __DATE__ and __TIME__, which ccache otherwise never caches: that one
# file took 40 s of every fresh clone's build. Nothing in the program asks for its compilation date.
export CCACHE_SLOPPINESS=time_macros
cmake -S "$here" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
if [ "$#" -gt 0 ]; then
  cmake --build "$build_dir" --target "$@"
else
  cmake --build "$build_dir"
fi
