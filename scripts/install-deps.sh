#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running Tracewise need.
# Safe to run again: it installs nothing when everything is present.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-image-formats-plugins libturbojpeg0-dev libjpeg62-turbo-dev
  libeigen3-dev libfmt-dev libgtest-dev libgmock-dev libbenchmark-dev
  # Registration of the next chart against the last: phase correlation, ECC (core comes with them).
  libopencv-imgproc-dev libopencv-video-dev
  # One task a chart on a workstation (scripts/batch-parallel.sh, and its test).
  parallel
  # The Debian package: icons drawn from the SVG, library dependencies, its checks.
  librsvg2-bin dpkg-dev desktop-file-utils shared-mime-info
)
# Only for the fuzz targets (scripts/fuzz.sh): clang and its fuzzer runtime.
if [ "${TRACEWISE_WITH_FUZZ:-0}" = 1 ]; then
  packages+=(clang-14 libclang-rt-14-dev)
fi
# Only for looking at the window without a display (README, screenshots).
if [ "${TRACEWISE_WITH_XVFB:-0}" = 1 ]; then
  packages+=(xvfb xauth imagemagick)
fi
# Only for running scripts/batch-slurm.sh for real on the one-node cluster of
# scripts/slurm-one-node.sh (its test takes some 20 s, out of CI).
if [ "${TRACEWISE_WITH_SLURM:-0}" = 1 ]; then
  packages+=(slurm-wlm munge)
fi
# Only for scripts/package-check.sh (a fresh Debian 12 to install the package on).
if [ "${TRACEWISE_WITH_CHROOT:-0}" = 1 ]; then
  packages+=(debootstrap)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q "${missing[@]}"
