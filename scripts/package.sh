#!/usr/bin/env bash
# Builds the viewer's Debian package from a Release tree built with gcc, and prints the
# package's path as the last line.
#   ./scripts/package.sh [--out DIR]     the package goes to DIR (default: the build tree)
# CORVEX_PACKAGE_BUILD names the build tree (default: build-package at the repository root).
# A tree that is not configured yet is configured here (Release, gcc, no tests); one that is
# (scripts/test.sh's gcc tree) is used as it stands, so no tree is built twice.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${CORVEX_PACKAGE_BUILD:-$root/build-package}
out=$build
if [ "${1:-}" = "--out" ] && [ -n "${2:-}" ]; then
  out=$(mkdir -p "$2" && cd "$2" && pwd)
elif [ $# -gt 0 ]; then
  echo "usage: $0 [--out DIR]" >&2
  exit 2
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  launcher=()
  if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++ \
    -DCORVEX_WERROR=ON -DCORVEX_TESTS=OFF "${launcher[@]}" >/dev/null
elif ! grep -qx 'CMAKE_BUILD_TYPE:STRING=Release' "$build/CMakeCache.txt"; then
  echo "$build is not a Release tree" >&2
  exit 1
fi
cmake --build "$build" -j"$(nproc)" >&2
(cd "$build" && cpack -G DEB -B "$out/_cpack" >&2)
deb=$(find "$out/_cpack" -maxdepth 1 -name 'corvex-viewer_*.deb' | head -n 1)
mv -f "$deb" "$out/"
rm -rf "$out/_cpack"
echo "$out/$(basename "$deb")"
