#!/usr/bin/env bash
# Runs every test: unit, integration and GUI tests under Xvfb, the built bundle through a VST3
# host, the outside checkers (Steinberg's VST3 validator and pluginval) on the built bundle when
# ../shared/tools/ holds them, and then the unit tests again built with the address and
# undefined-behaviour sanitizers and without wide vectors, and the tests whose code runs on more
# than one thread under the thread sanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
# Both build trees compile JUCE alike; relative paths let the compiler cache serve the second.
export CCACHE_BASEDIR="$PWD"
cmake --build build -j"$jobs"

# Nothing a test does may touch the real user's folders.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
# A test that fails is run once more before it counts as failed: a few window tests share one
# display and its keyboard focus and can miss a deadline on a busy machine. A fault that fails twice
# still fails the run, and ctest's output shows every first failure.
run_ctest() {
  HOME="$home" xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" \
    ctest --test-dir "$1" --output-on-failure -j"$jobs" --timeout 900 --repeat until-pass:2
}

run_ctest build

# The outside checkers judge the bundle as hosts and plug-in makers do. They are not part of the
# project; where they are absent (a user's machine) the run says so and goes on.
bundle="build/KaldenDezerador_artefacts/Release/VST3/Kalden Dezerador.vst3"
checkers="$(cd .. && pwd)/shared/tools"
if [ -x "$checkers/vst3-validator" ] && [ -x "$checkers/pluginval" ]; then
  start=$SECONDS
  HOME="$home" "$checkers/vst3-validator" -e "$bundle" >"$home/vst3-validator.log" 2>&1 ||
    { cat "$home/vst3-validator.log"; echo "vst3-validator failed"; exit 1; }
  echo "vst3-validator passed ($((SECONDS - start)) s)"
  start=$SECONDS
  HOME="$home" xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" \
    "$checkers/pluginval" --strictness-level 10 --validate-in-process --validate "$bundle" \
    >"$home/pluginval.log" 2>&1 || { cat "$home/pluginval.log"; echo "pluginval failed"; exit 1; }
  echo "pluginval passed at strictness 10 ($((SECONDS - start)) s)"
else
  echo "Plug-in checkers not found in $checkers: skipped"
fi

# Without wide vectors: the first tree ran the AVX2 copies of the busiest loops (where the machine
# has AVX2), this one runs their plain copies through the same tests.
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVAN_SANITIZE=ON -DTOVAN_WIDE_VECTORS=OFF \
  -DTOVAN_BUILD_BENCH=OFF -DTOVAN_BUILD_HOST_TESTS=OFF >/dev/null
cmake --build build-sanitize -j"$jobs" --target tovan_tests
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_ctest build-sanitize

# The tests whose code runs on more than one thread, once more under the thread sanitizer, in a tree
# of its own with JUCE built alike (about 7 minutes to build and 4 to run on 8 cores).
scripts/tsan.sh
