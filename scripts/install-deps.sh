#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the programs need.
# Safe to run again: packages already installed are skipped without touching apt.
set -euo pipefail

PACKAGES=(
  # toolchain
  cmake ninja-build g++ pkg-config git clang libclang-rt-14-dev
  # the programs' own dependencies
  libexpat1-dev libfreetype-dev
  # platform layer backends
  libsdl2-dev libx11-dev libcairo2-dev libpng-dev libjpeg62-turbo-dev libfontconfig-dev
  fonts-dejavu-core libasound2-dev
  libusb-1.0-0-dev libgl-dev libglu1-mesa-dev libegl-dev libgles-dev
  libegl-mesa0 libgl1-mesa-dri
  # tests and benchmarks
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  # window tests
  xvfb xdotool xclip x11-utils x11-apps x11-xkb-utils
  # the desktop's open-file chooser the file dialog starts
  zenity
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  echo "install-deps: all packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
