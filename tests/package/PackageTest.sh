#!/usr/bin/env bash
# Checks the Debian package with dpkg-deb: its fields, its contents, and the desktop entry,
# icon and manual page it carries. The package is CORVEX_PACKAGE_DEB when that is set
# (scripts/test.sh builds it from its gcc tree); otherwise it is built here from a Release
# tree in BUILD_DIR, into a temporary folder.
#   PackageTest.sh SOURCE_DIR VERSION BUILD_DIR
set -euo pipefail
root=$1
version=$2
export CORVEX_PACKAGE_BUILD=$3
for tool in dpkg-deb dpkg-shlibdeps desktop-file-validate groff python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (scripts/setup.sh installs it)"
    exit 77
  fi
done
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

if [ -n "${CORVEX_PACKAGE_DEB:-}" ]; then
  deb=$CORVEX_PACKAGE_DEB
else
  deb=$("$root/scripts/package.sh" --out "$out" | tail -n 1)
fi
[ -f "$deb" ] || { echo "FAIL: no package in $out"; exit 1; }
echo "package: $(basename "$deb")"

# Fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = corvex-viewer ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] ||
  fail "Architecture is '$(field Architecture)'"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ "$(field Section)" = net ] || fail "Section is '$(field Section)'"
[ -n "$(field Description)" ] || fail "no Description"
depends=$(field Depends)
depended=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//')
# Computed from the libraries the program links against.
for library in libc6 libstdc++6 libqt6widgets6 libqt6gui6 libqt6core6 libqt6svg6; do
  grep -qxF "$library" <<<"$depended" || fail "Depends lacks $library: $depends"
done

# Contents: the program and its files under /usr, nothing else.
listing=$(dpkg-deb -c "$deb")
contents=$(awk '{print $NF}' <<<"$listing")
for path in ./usr/bin/corvex-viewer \
  ./usr/share/applications/corvex-viewer.desktop \
  ./usr/share/icons/hicolor/scalable/apps/corvex-viewer.svg \
  ./usr/share/man/man1/corvex-viewer.1.gz \
  ./usr/share/doc/corvex-viewer/copyright \
  ./usr/share/doc/corvex-viewer/changelog.gz; do
  grep -qx -- "$path" <<<"$contents" || fail "$path is missing"
done
while read -r path; do
  case $path in
  ./ | ./usr/ | ./usr/bin/ | ./usr/share/* | ./usr/bin/corvex-viewer) ;;
  *) fail "unexpected entry $path" ;;
  esac
done <<<"$contents"
grep -q '^-rwxr-xr-x root/root .* ./usr/bin/corvex-viewer$' <<<"$listing" ||
  fail "the program is not an executable owned by root"

tree="$out/tree"
dpkg-deb -x "$deb" "$tree"
if command -v file >/dev/null && file "$tree/usr/bin/corvex-viewer" | grep -q 'not stripped'; then
  fail "the program is not stripped"
fi

# The desktop entry: valid, starting the packaged program with the packaged icon.
entry="$tree/usr/share/applications/corvex-viewer.desktop"
desktop-file-validate "$entry" || fail "the desktop entry does not validate"
grep -qx 'Name=Corvex VNC Viewer' "$entry" || fail "the desktop entry's Name"
grep -qx 'Categories=Network;RemoteAccess;' "$entry" || fail "the desktop entry's Categories"
program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
[ -x "$tree/usr/bin/$program" ] || fail "Exec=$program is not in /usr/bin"
icon=$(sed -n 's/^Icon=//p' "$entry")
[ -f "$tree/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "Icon=$icon has no SVG"
python3 -c 'import sys, xml.dom.minidom
root = xml.dom.minidom.parse(sys.argv[1]).documentElement
sys.exit(root.tagName != "svg")' "$tree/usr/share/icons/hicolor/scalable/apps/$icon.svg" ||
  fail "the icon is not an SVG document"

# The manual page: compressed, rendered without a warning, naming every option.
man_page="$tree/usr/share/man/man1/corvex-viewer.1.gz"
warnings=$(zcat "$man_page" | LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z 2>&1)
[ -z "$warnings" ] || fail "the manual page renders with warnings: $warnings"
text=$(zcat "$man_page" | LC_ALL=C.UTF-8 groff -man -Tutf8 2>/dev/null | sed 's/.\x08//g')
for option in --passwd --encoding --8bit --view-only --fullscreen --stretch --reconnect --shared \
  --no-shared --proxy --via --quality --encryption --user --x509ca --listen --help --version \
  HOST:DISPLAY HOST::PORT; do
  grep -q -- "$option" <<<"$text" || fail "the manual page does not mention $option"
done

# The copyright file in Debian's machine-readable format.
copyright="$tree/usr/share/doc/corvex-viewer/copyright"
head -n 1 "$copyright" |
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not machine-readable"

# The changelog's first entry is this version.
zcat "$tree/usr/share/doc/corvex-viewer/changelog.gz" | head -n 1 |
  grep -qx "corvex-viewer ($version) unstable; urgency=medium" ||
  fail "the changelog's first entry is not version $version"

# Debian's own checks, where lintian is installed.
if command -v lintian >/dev/null; then
  lintian --fail-on error,warning "$deb" || fail "lintian"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
