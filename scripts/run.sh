#!/usr/bin/env bash
# Builds the program and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build="$root/build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVEX_TESTS=OFF
cmake --build "$build" -j"$(nproc)" --target corvex-viewer
exec "$build/bin/corvex-viewer" "$@"
