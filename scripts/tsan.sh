#!/usr/bin/env bash
# Builds the unit tests and the host tests (with the bundle and the offline host they load) with the
# thread sanitizer in build-tsan, JUCE's modules included, and runs the tests whose code runs on more
# than one thread: the audio thread against the message thread (parameters, meters, the history
# stream, A/B, presets and undo while processing), the artwork threads and the warm-up, editors
# opened and closed while processing, a host's state calls on threads of its own, the bundle under a
# host's real-time audio thread. Tests that run on one thread alone gain nothing here and some take
# many minutes under the sanitizer; `scripts/tsan.sh --all` runs every test (over an hour).
# Any race reported fails the run, even in a test that passed when run again; the only reports let
# through are those in scripts/tsan.supp, each inside JUCE and explained there.
set -euo pipefail
cd "$(dirname "$0")/.."

threaded='Thread|Ahead|WarmUp|ImageRender|LargeImage|PlateCache|WhileProcessing|EditorLife|Hosted|StartUp'
threaded+='|State|Undo|ABCompare|History|ScrollingGraph|PresetLoading|AutoRelease|NoAllocation|AutomatedSync'
selection=(-R "$threaded")
if [ "${1:-}" = "--all" ]; then
  selection=()
  shift
fi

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
# A failed test runs once more, as in scripts/test.sh (window tests can miss a deadline on a busy
# machine, all the more under the sanitizer); a race it reported the first time still fails the run.
export TSAN_OPTIONS="suppressions=$PWD/scripts/tsan.supp halt_on_error=0 exitcode=66 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
start=$SECONDS
log="$home/tsan-tests.log"
status=0
HOME="$home" setarch "$(uname -m)" -R xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" \
  ctest --test-dir build-tsan --output-on-failure -j"$jobs" --timeout 1800 --repeat until-pass:2 \
  "${selection[@]}" "$@" 2>&1 | tee "$log" || status=$?
echo "thread sanitizer tests: $((SECONDS - start)) s"
if grep -q "WARNING: ThreadSanitizer" "$log"; then
  echo "the thread sanitizer reported a race (see above)"
  exit 1
fi
exit "$status"
