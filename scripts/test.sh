#!/usr/bin/env bash
# Runs every test (unit, integration, GUI under Xvfb, and the built bundle through a VST3 host).
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --build build -j"$(nproc)"

# Nothing a test does may touch the real user's folders.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
HOME="$home" xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" \
  ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 600
