#!/usr/bin/env bash
# Installs what the build, the program and the tests need on Debian 12, then configures and builds:
# the CMake targets named as arguments, or everything (every test and benchmark too) without any.
# Safe to run again: apt skips what is installed, CMake and Ninja redo only what changed.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${ZENTROVA_BUILD_DIR:-$here/build}"

"$here/scripts/install-packages.sh"

export CCACHE_BASEDIR="$here"
export CCACHE_NOHASHDIR=1
# The framework's core reads __DATE__ and __TIME__, which ccache otherwise never caches: that one
# file took 40 s of every fresh clone's build. Nothing in the program asks for its compilation date.
export CCACHE_SLOPPINESS=time_macros

# Configured only when the build folder lacks it or holds other settings: a configure took seconds of
# every start, and the build re-runs it by itself when a CMakeLists.txt or a file in cmake/ changed.
generator=Ninja
settings=(CMAKE_BUILD_TYPE=RelWithDebInfo CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache)

# The value the build folder's CMake cache holds for a variable; empty when it holds none.
cached() { sed -n "s/^$1:[A-Z]*=//p" "$build_dir/CMakeCache.txt" 2>/dev/null; }

configured() {
  [ -f "$build_dir/build.ninja" ] && [ "$(cached CMAKE_HOME_DIRECTORY)" = "$here" ] \
    && [ "$(cached CMAKE_GENERATOR)" = "$generator" ] || return 1
  local setting
  for setting in "${settings[@]}"; do
    [ "$(cached "${setting%%=*}")" = "${setting#*=}" ] || return 1
  done
}

if ! configured; then
  cmake -S "$here" -B "$build_dir" -G "$generator" "${settings[@]/#/-D}"
fi
if [ "$#" -gt 0 ]; then
  cmake --build "$build_dir" --target "$@"
else
  cmake --build "$build_dir"
fi
