#!/usr/bin/env bash
# Builds every target with gcc (Release, benchmarks included) and the Debian package from that
# tree, then everything again with clang, AddressSanitizer and UndefinedBehaviorSanitizer, and
# runs every test: a warning from either compiler fails the run. Last, it installs the package
# and checks what it installed. Each phase's time is printed as it ends, and all of them at
# the end. Extra arguments go to ctest (for example -R Session).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

phases=()
run_phase() { # name command...
  local name=$1 started=$SECONDS
  shift
  echo "== $name"
  "$@"
  phases+=("$(printf '%-28s %4d s' "$name" $((SECONDS - started)))")
  echo "== $name: $((SECONDS - started)) s"
}
report_phases() {
  echo "== phases"
  printf '   %s\n' "${phases[@]}"
  printf '   %-28s %4d s\n' total "$SECONDS"
}
trap report_phases EXIT

run_phase setup "$root/scripts/setup.sh"

gcc_build="$root/build-gcc"
build_gcc() {
  cmake -S "$root" -B "$gcc_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++ \
    -DCORVEX_WERROR=ON -DCORVEX_BENCH=ON
  cmake --build "$gcc_build" -j"$(nproc)"
}
run_phase "gcc build" build_gcc

# The package comes from the gcc tree just built; the package test inspects this one.
package() {
  CORVEX_PACKAGE_BUILD="$gcc_build" "$root/scripts/package.sh" | tail -n 1 >"$gcc_build/package-path"
}
run_phase package package
deb=$(cat "$gcc_build/package-path")

build="$root/build-test"
build_clang() {
  cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ \
    -DCORVEX_SANITIZE=ON -DCORVEX_FUZZ=ON -DCORVEX_WERROR=ON
  cmake --build "$build" -j"$(nproc)"
}
run_phase "clang sanitizer build" build_clang

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export CORVEX_PACKAGE_DEB=$deb
run_phase tests ctest --test-dir "$build" --output-on-failure -j"$(nproc)" "$@"

install_package() {
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --reinstall "$deb"
  desktop-file-validate /usr/share/applications/corvex-viewer.desktop
  local man_warnings
  man_warnings=$(LC_ALL=C.UTF-8 MANROFFOPT=-ww man -l /usr/share/man/man1/corvex-viewer.1.gz 2>&1 >/dev/null)
  if [ -n "$man_warnings" ]; then
    echo "the installed manual page renders with warnings: $man_warnings" >&2
    return 1
  fi
  corvex-viewer --version
}
run_phase "package install" install_package
