#!/bin/sh
# Builds Logvane and runs every test: once in a normal build with warnings
# as errors, once in a build with the address and undefined-behaviour
# sanitizers.
set -eu
cd "$(dirname "$0")/.."
scripts/setup-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
export QT_QPA_PLATFORM=offscreen

run_build() {
  dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLOGVANE_WERROR=ON -DLOGVANE_TESTS=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 600
}

echo "== build and test" >&2
run_build build/release

echo "== sanitizer build and test" >&2
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_build build/sanitize -DLOGVANE_SANITIZE=ON -DLOGVANE_BENCH=OFF

scripts/run-fuzz.sh
echo "All tests passed." >&2
