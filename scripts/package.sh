#!/usr/bin/env bash
# Builds the Debian package (CPack) from build/ (or $BUILD_DIR): prints the .deb's path.
# Install it with `sudo apt install ./build/tracewise_*.deb` so its dependencies come along.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DSANITIZE=OFF >/dev/null
# Only what goes into the package, not the tests.
cmake --build "$BUILD_DIR" --parallel --target tracewise_package_parts
rm -f "$BUILD_DIR"/tracewise_*.deb
(cd "$BUILD_DIR" && cpack -G DEB >/dev/null)
ls "$PWD/$BUILD_DIR"/tracewise_*.deb
