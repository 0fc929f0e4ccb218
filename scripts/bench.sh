#!/usr/bin/env bash
# Builds the reception benchmark (Release, no sanitizers) and runs it. Arguments go to the
# benchmark, e.g. --runs 9 or --only hextile; see bench/README.md.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build="$root/build-bench-rel"
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_COMPILER=clang++ \
  -DCORVEX_SANITIZE=OFF -DCORVEX_GUI=OFF -DCORVEX_TESTS=OFF -DCORVEX_BENCH=ON
cmake --build "$build" --target corvex-bench-reception -j"$(nproc)"
"$build/bin/corvex-bench-reception" "$@"
