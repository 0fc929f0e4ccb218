#!/usr/bin/env bash
# Builds the benchmarks (Release, no sanitizers) and runs them: the reception benchmark, then
# the decoder, socket receive, window frame-rate, bytes-on-the-wire, DesktopSize flood and
# side-by-side (beside xtigervncviewer, through the link emulator) benchmarks. Arguments go
# to the reception benchmark, e.g. --runs 9 or --only hextile; see bench/README.md.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build="$root/build-bench-rel"
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_COMPILER=clang++ \
  -DCORVEX_SANITIZE=OFF -DCORVEX_GUI=ON -DCORVEX_TESTS=OFF -DCORVEX_BENCH=ON
cmake --build "$build" --target corvex-bench-reception corvex-bench-decode \
  corvex-bench-socket-receive corvex-bench-window-fps corvex-bench-wire-bytes \
  corvex-bench-desktop-size corvex-bench-scaling corvex-bench-side-by-side -j"$(nproc)"
"$build/bin/corvex-bench-reception" "$@"
echo
"$build/bin/corvex-bench-decode"
echo
"$build/bin/corvex-bench-socket-receive"
echo
"$build/bin/corvex-bench-window-fps"
echo
"$build/bin/corvex-bench-wire-bytes"
echo
"$build/bin/corvex-bench-desktop-size"
echo
QT_QPA_PLATFORM=offscreen "$build/bin/corvex-bench-scaling"
"$build/bin/corvex-bench-side-by-side"
