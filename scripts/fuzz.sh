#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each on its seed corpus for FUZZ_SECONDS
# (30 by default). New inputs go to build-fuzz/corpus-*, the committed seeds stay as they are.
# Needs clang and its fuzzer runtime: TRACEWISE_WITH_FUZZ=1 scripts/install-deps.sh installs them.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-30}"
cxx="${FUZZ_CXX:-$(command -v clang++-14 || command -v clang++)}"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER="$cxx" -DTRACEWISE_FUZZ=ON -DTRACEWISE_BENCH=OFF >/dev/null
cmake --build build-fuzz --parallel "${FUZZ_JOBS:-2}" --target fuzz_basic_data fuzz_data_file
status=0
for target in basic_data data_file; do
  mkdir -p "build-fuzz/corpus-$target"
  echo "== fuzz_$target for ${seconds}s"
  build-fuzz/fuzz_$target -max_total_time="$seconds" -print_final_stats=1 \
    "build-fuzz/corpus-$target" "fuzz/corpus/$target" || status=1
done
exit $status
