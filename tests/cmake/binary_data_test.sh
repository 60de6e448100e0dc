#!/usr/bin/env bash
# Checks that the sources of embedded files (cmake/ZentrovaBinaryData.cmake) are made again when an
# embedded file changes, and not when a configure changed nothing. A project of its own, in a
# temporary folder, embeds one file with the framework's generator.
set -euo pipefail

here="$1"            # the checkout
cmake_command="$2"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

source="$scratch/source"
build="$scratch/build"
mkdir -p "$source"
printf 'first' >"$source/picture.txt"
cat >"$source/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.22)
project(EmbedsOneFile LANGUAGES CXX)
find_package(JUCE 7.0.5 EXACT CONFIG REQUIRED)
include("$here/cmake/ZentrovaBinaryData.cmake")
zentrova_add_binary_data(embedded SOURCES "$source/picture.txt")
CMAKE

configure() { "$cmake_command" -S "$source" -B "$build" -G Ninja >"$scratch/output" 2>&1 || fail "configure: $(cat "$scratch/output")"; }
build() { "$cmake_command" --build "$build" --target embedded "$@" >"$scratch/output" 2>&1 || fail "build: $(cat "$scratch/output")"; }
# A text file is embedded as a string literal of its own.
embeds() { grep -qxF "\"$1\";" "$build/embedded_binarydata/BinaryData1.cpp"; }

configure
build
embeds first || fail "the file's bytes are not in the generated source"

printf 'second' >"$source/picture.txt"
build
embeds second || fail "a changed file was not embedded again"

configure
build
grep -q 'no work to do' "$scratch/output" || fail "a configure that changed nothing makes the sources again: $(cat "$scratch/output")"
echo "binary data build: ok"
