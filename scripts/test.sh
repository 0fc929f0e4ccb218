#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test,
# then builds everything again with gcc: a warning from either compiler fails the run. Last,
# it builds the Debian package, installs it and checks what it installed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build="$root/build-test"
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ \
  -DCORVEX_SANITIZE=ON -DCORVEX_FUZZ=ON -DCORVEX_WERROR=ON
cmake --build "$build" -j"$(nproc)"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" "$@"

gcc_build="$root/build-gcc"
cmake -S "$root" -B "$gcc_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++ \
  -DCORVEX_WERROR=ON -DCORVEX_BENCH=ON
cmake --build "$gcc_build" -j"$(nproc)"

# The package's Release tree is the one its test in the ctest run built.
deb=$(CORVEX_PACKAGE_BUILD="$build/package-build" "$root/scripts/package.sh" --out "$build")
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --reinstall "$deb"
desktop-file-validate /usr/share/applications/corvex-viewer.desktop
man_warnings=$(LC_ALL=C.UTF-8 MANROFFOPT=-ww man -l /usr/share/man/man1/corvex-viewer.1.gz 2>&1 >/dev/null)
if [ -n "$man_warnings" ]; then
  echo "the installed manual page renders with warnings: $man_warnings" >&2
  exit 1
fi
corvex-viewer --version
