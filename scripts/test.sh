#!/usr/bin/env bash
# Runs every test: unit, integration and GUI tests under Xvfb, the built bundle through a VST3
# host, and then the unit tests again built with the address and undefined-behaviour sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
# Both build trees compile JUCE alike; relative paths let the compiler cache serve the second.
export CCACHE_BASEDIR="$PWD"
cmake --build build -j"$jobs"

# Nothing a test does may touch the real user's folders.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
run_ctest() {
  HOME="$home" xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" \
    ctest --test-dir "$1" --output-on-failure -j"$jobs" --timeout 900
}

run_ctest build

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVAN_SANITIZE=ON \
  -DTOVAN_BUILD_BENCH=OFF -DTOVAN_BUILD_HOST_TESTS=OFF >/dev/null
cmake --build build-sanitize -j"$jobs" --target tovan_tests
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_ctest build-sanitize
