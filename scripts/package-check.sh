#!/usr/bin/env bash
# Installs the Debian package on a fresh Debian 12 (a minbase debootstrap chroot) with apt, so
# its dependencies resolve as on an operator's machine; starts the program on a virtual display
# with a chart on its command line and checks it shows that chart (log line and a screenshot);
# purges it and checks that nothing of it is left. Needs root and a reachable Debian mirror.
#
#   scripts/package-check.sh [PACKAGE.deb]   (default: builds one with scripts/package.sh)
#   DEBIAN_MIRROR=...    the mirror (default deb.debian.org)
#   CHECK_DIR=...        where the chroot, logs and screenshot go (default build/package-check)
#   KEEP_CHROOT=1        keeps the chroot (850 MB) after a successful check
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || { echo "package-check: needs root (debootstrap, chroot)"; exit 1; }
started=$(date +%s)
step() { echo "== $(( $(date +%s) - started ))s: $*"; }

TRACEWISE_WITH_XVFB=1 TRACEWISE_WITH_CHROOT=1 scripts/install-deps.sh
deb=$(realpath "${1:-$(scripts/package.sh | tail -1)}")
check_dir=$(realpath -m "${CHECK_DIR:-build/package-check}")
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
root="$check_dir/root"
# The chart to open: the sample rendered at build time.
cmake --build build --target sample_chart >/dev/null
chart=$(realpath build/samples/sample_barogram.jpg)

xvfb_pid=
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  for m in tmp/.X11-unix dev/pts dev proc; do
    mountpoint -q "$root/$m" 2>/dev/null && umount -l "$root/$m"
  done
  return 0
}
trap cleanup EXIT

step "fresh Debian 12 (minbase) in $root from $mirror"
cleanup
rm -rf --one-file-system "$root"
mkdir -p "$root"
if ! debootstrap --variant=minbase bookworm "$root" "$mirror" >"$check_dir/debootstrap.log" 2>&1; then
  echo "package-check: debootstrap could not make the chroot (is $mirror reachable?); see $check_dir/debootstrap.log"
  tail -5 "$check_dir/debootstrap.log"
  exit 1
fi
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
  DEBIAN_FRONTEND=noninteractive "$@"; }

step "apt install $(basename "$deb")"
mkdir -p "$root/tmp/check"
cp "$deb" "$chart" "$root/tmp/check/"
in_root apt-get update -q >"$check_dir/apt.log" 2>&1
in_root apt-get install -y -q "/tmp/check/$(basename "$deb")" >>"$check_dir/apt.log" 2>&1 ||
  { tail -20 "$check_dir/apt.log"; exit 1; }
in_root dpkg -s tracewise | grep -q '^Status: install ok installed'
in_root tracewise --version
# The desktop's databases took in the file type and the entry (dpkg triggers).
grep -q 'application/x-tracewise-basic-data:\*\.wxd' "$root/usr/share/mime/globs2"
grep -q 'application/x-tracewise-basic-data=.*tracewise\.desktop' "$root/usr/share/applications/mimeinfo.cache"
[ -f "$root/usr/share/icons/hicolor/48x48/apps/tracewise.png" ]

step "start it on a virtual display with $(basename "$chart")"
display=:77
rm -f /tmp/.X11-unix/X77 /tmp/.X77-lock
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >"$check_dir/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -S /tmp/.X11-unix/X77 ] && break; sleep 0.2; done
mkdir -p "$root/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
log="$check_dir/tracewise.log"
chroot "$root" env -i PATH=/usr/bin:/bin HOME=/root LANG=C.UTF-8 DISPLAY="$display" XDG_RUNTIME_DIR=/tmp/check \
  QT_LOGGING_RULES='tracewise.commandline.info=true' \
  sh -c "cd /tmp/check && chmod 700 . && exec tracewise /tmp/check/$(basename "$chart")" >"$log" 2>&1 &
app_pid=$!
shown=
for _ in $(seq 150); do
  if grep -q "the window shows /tmp/check/$(basename "$chart")" "$log"; then shown=1; break; fi
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.2
done
sleep 1
DISPLAY=$display import -window root "$check_dir/screenshot.png"
kill "$app_pid" 2>/dev/null || true
wait "$app_pid" 2>/dev/null || true
app_pid=
kill "$xvfb_pid"; wait "$xvfb_pid" 2>/dev/null || true; xvfb_pid=
umount -l "$root/tmp/.X11-unix"
if [ -z "$shown" ]; then
  echo "package-check: the program did not show the chart; its output:"
  cat "$log"
  exit 1
fi
grep "the window shows" "$log"
echo "screenshot: $check_dir/screenshot.png"

step "purge"
in_root dpkg --purge tracewise >>"$check_dir/apt.log" 2>&1
# The settings the program wrote in the user's home are the user's, as with every package.
left=$(cd "$root" && find . -xdev \( -path ./tmp/check -o -path ./root -o -path ./home \) -prune -o -iname '*tracewise*' -print)
[ -z "$left" ] || { echo "package-check: left after purge:"; echo "$left"; exit 1; }
[ -f "$root/root/.config/Tracewise/Tracewise.ini" ] && echo "(the user's own settings stay: /root/.config/Tracewise/Tracewise.ini)"
if grep -rlI tracewise "$root/usr/share/mime" "$root/usr/share/applications" "$root/usr/share/icons" 2>/dev/null; then
  echo "package-check: the desktop's databases still name it after purge"
  exit 1
fi
in_root dpkg -s tracewise >/dev/null 2>&1 && { echo "package-check: still known to dpkg"; exit 1; }

cleanup
[ "${KEEP_CHROOT:-0}" = 1 ] || rm -rf --one-file-system "$root"
step "done: installed, started, showed the chart, purged without a trace"
