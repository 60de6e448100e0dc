#!/usr/bin/env bash
# Installs the Debian 12 packages that the build, the program, the tests, the sanitizer build and the
# benchmarks (bsdtar and unzip as the install benchmark's anchors) need.
# Safe to run again: apt skips what is installed.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  juce-modules-source
  libcurl4-openssl-dev libfreetype-dev libfontconfig1-dev libx11-dev libxcomposite-dev
  libxcursor-dev libxext-dev libxinerama-dev libxrandr-dev libxrender-dev libasound2-dev
  libgl-dev libglu1-mesa-dev mesa-common-dev libgtk-3-dev libwebkit2gtk-4.0-dev
  libpng-dev libjpeg-dev zlib1g-dev libexpat1-dev
  libspdlog-dev libfmt-dev libsodium-dev libsecret-1-dev
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  gstreamer1.0-libav
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev libssl-dev
  xvfb xauth libxtst-dev xdg-utils libglib2.0-bin dbus-x11 dbus-daemon fonts-dejavu-core libgl1-mesa-dri procps
  clang libclang-rt-14-dev
  libarchive-tools unzip
)

# One query for the whole list (one a package took about 8 s of every start). Packages dpkg does not
# know are left out of its answer, with a complaint and status 1: what it does not list as installed
# is missing.
declare -A installed=()
while read -r status name; do
  if [ "$status" = installed ]; then installed["$name"]=1; fi
done < <(dpkg-query -W -f='${db:Status-Status} ${Package}\n' "${packages[@]}" 2>/dev/null || true)

missing=()
for p in "${packages[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update -qq
  $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
