#!/usr/bin/env bash
# Builds the Debian package from the build folder into a scratch folder and checks what an
# installation gets: the program, its desktop entry, icons and file type, and dependencies.
# Usage: PackageContents_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
debs=("$work"/out/tracewise_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: no single package in $work/out"; ls "$work/out"; exit 1; }
deb=${debs[0]}
echo "package: $(basename "$deb")"

listing=$(dpkg-deb -c "$deb" | awk '{print $NF}')
expected=(
  ./usr/bin/tracewise
  ./usr/bin/tracewise-batch
  ./usr/share/applications/tracewise.desktop
  ./usr/share/mime/packages/tracewise.xml
  ./usr/share/icons/hicolor/scalable/apps/tracewise.svg
)
for size in 16 32 48 64 128 256; do expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/tracewise.png"); done
for f in "${expected[@]}"; do
  grep -qxF "$f" <<<"$listing" || fail "the package lacks $f"
done

dpkg-deb -x "$deb" "$work/root"
desktop="$work/root/usr/share/applications/tracewise.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the desktop entry"

# Each bitmap icon is as large as the folder it is in says (PNG header: width, height).
for size in 16 32 48 64 128 256; do
  png="$work/root/usr/share/icons/hicolor/${size}x${size}/apps/tracewise.png"
  [ -f "$png" ] || continue
  read -r w h < <(od -An -tu4 --endian=big -j16 -N8 "$png")
  [ "$w $h" = "$size $size" ] || fail "the ${size}x${size} icon is ${w}x${h}"
done

# The entry names what the package holds: its program, its icon, the file type it declares.
exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[ -x "$work/root/usr/bin/$exec_program" ] || fail "Exec= names $exec_program, which the package does not hold"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ -f "$work/root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "Icon= names $icon, which has no icon"
grep -q '^MimeType=.*image/jpeg;' "$desktop" || fail "the entry does not open JPEG images"

# The file type as a desktop's database makes it: basic-data files, any case of their extension.
mkdir -p "$work/mime/packages"
cp "$work/root/usr/share/mime/packages/tracewise.xml" "$work/mime/packages/"
update-mime-database "$work/mime" >/dev/null 2>&1 || fail "update-mime-database rejects the file type"
type=$(sed -n 's/.*<mime-type type="\([^"]*\)".*/\1/p' "$work/mime/packages/tracewise.xml")
grep -q "^MimeType=.*$type;" "$desktop" || fail "the entry does not open $type"
for glob in '*.wxd' '*.pngwxd'; do
  cut -d: -f2- "$work/mime/globs2" | grep -qixF "$type:$glob" || fail "no $glob in the file type database"
done

# Library dependencies were computed; Qt's run-time plugins are named by hand.
depends=$(dpkg-deb -f "$deb" Depends)
for d in libqt6widgets6 libturbojpeg0 qt6-qpa-plugins qt6-image-formats-plugins; do
  grep -q "$d" <<<"$depends" || fail "Depends lacks $d: $depends"
done
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"

# The packed program itself starts, with no display needed for this.
out=$("$work/root/usr/bin/tracewise" --version) || fail "tracewise --version failed"
[ "$out" = "tracewise $version" ] || fail "tracewise --version printed '$out'"

# The batch program runs where no desktop is: it starts without one and needs no widget library.
out=$("$work/root/usr/bin/tracewise-batch" --version) || fail "tracewise-batch --version failed"
[ "$out" = "tracewise-batch $version" ] || fail "tracewise-batch --version printed '$out'"
if objdump -p "$work/root/usr/bin/tracewise-batch" | grep -q 'NEEDED.*libQt6Widgets'; then
  fail "tracewise-batch links Qt Widgets"
fi

if [ $failures -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "package contents: all checks passed"
