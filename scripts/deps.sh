#!/usr/bin/env bash
# Installs the Debian packages MORVA needs to build and test, when missing;
# `deps.sh web` those of the web edition and its browser test instead.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang clang-format libclang-rt-dev
  libsdl2-dev libfreetype-dev libpng-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libcli11-dev nlohmann-json3-dev libsleef-dev
  console-setup-linux xfonts-75dpi
  groff-base desktop-file-utils dpkg-dev lintian
  xvfb xauth xdotool x11-utils libx11-dev
  pybind11-dev python3-pybind11 python3-dev python3-pytest python3-numpy python3-scipy
)
# The web edition (scripts/web): the compiler and the Node module its
# optimiser needs; the browser test: a headless browser and a client of its
# debugging protocol.
web_packages=(emscripten node-acorn chromium python3-websocket)
if [[ ${1:-} == web ]]; then
  packages=("${web_packages[@]}")
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q \
    --no-install-recommends "${missing[@]}"
fi
