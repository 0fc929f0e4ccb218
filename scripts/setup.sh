#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
# Safe to run again: apt-get skips what is already installed.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev clang-format
  libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev libjpeg62-turbo-dev
  qt6-base-dev qt6-svg-dev libgl-dev
  tigervnc-standalone-server tigervnc-tools x11vnc xvfb openbox xterm xdotool xclip x11-utils x11-apps x11-xserver-utils
  x11-xkb-utils xkb-data
  microsocks dante-server openssh-server openssh-client
  libvncserver-dev libx11-dev xz-utils python3 procps iproute2 netbase openssl
  tigervnc-viewer linux-perf
  libgnutls28-dev gnutls-bin libpam-pwdfile
  dpkg-dev desktop-file-utils groff-base man-db
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
