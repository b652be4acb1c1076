#!/usr/bin/env bash
# Builds the unit tests and the host tests (with the bundle and the offline host they load) with the
# thread sanitizer in build-tsan, JUCE's modules included, and runs them all: the audio thread
# against the message thread, the artwork threads, a host's state calls on threads of its own, the
# bundle under a host's real-time audio thread. Any race reported fails its test; the only reports
# let through are those in scripts/tsan.supp, each inside JUCE and explained there.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${TOVAN_JOBS:-$(nproc)}
start=$SECONDS
# JUCE compiles here with other flags than in the other trees, so the compiler cache serves only
# this tree's own earlier builds.
export CCACHE_BASEDIR="$PWD"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVAN_SANITIZE_THREAD=ON \
  -DTOVAN_BUILD_BENCH=OFF >/dev/null
cmake --build build-tsan -j"$jobs" --target tovan_tests tovan_host_tests
echo "thread sanitizer build: $((SECONDS - start)) s"

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
# halt_on_error=0 lets a test run on after a report so that one run shows them all; the process then
# exits with 66 and CTest counts the test as failed. Address-space randomisation is turned off for
# the run (setarch -R): the sanitizer's fixed memory layout may collide with a randomised mapping.
export TSAN_OPTIONS="suppressions=$PWD/scripts/tsan.supp halt_on_error=0 exitcode=66 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
start=$SECONDS
HOME="$home" setarch "$(uname -m)" -R xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" \
  ctest --test-dir build-tsan --output-on-failure -j"$jobs" --timeout 1800 "$@"
echo "thread sanitizer tests: $((SECONDS - start)) s"
