#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (ctest prints the summary last).
# SANITIZE=1 also builds build-sanitize/ with ASan + UBSan and runs the tests there first.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=1
status=0
if [ "${SANITIZE:-0}" = 1 ]; then
  cmake -S . -B build-sanitize -G Ninja -DSANITIZE=ON -DTRACEWISE_BENCH=OFF >/dev/null
  # Test discovery runs the binary during the build: no leak check there, it is done below.
  ASAN_OPTIONS=detect_leaks=0 cmake --build build-sanitize --parallel
  # LeakSanitizer needs to stop the process's threads; where a sandbox forbids that, leave it out.
  leaks=1
  if ! ASAN_OPTIONS=detect_leaks=1 build-sanitize/tracewise_tests --gtest_list_tests >/dev/null 2>&1; then
    leaks=0
    echo "LeakSanitizer cannot run here: leak checks are off for this run."
  fi
  ASAN_OPTIONS=detect_leaks=$leaks UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-sanitize --output-on-failure --parallel 2 || status=1
fi
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --parallel
ctest --test-dir build --output-on-failure --parallel 2 || status=1
exit $status
