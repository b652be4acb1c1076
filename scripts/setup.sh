#!/usr/bin/env bash
# Installs what the build needs (only what is missing), builds the plug-in, tests and tools,
# installs the bundle into ~/.vst3 and renders a short demo through it with the offline host.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(build-essential cmake ninja-build pkg-config juce-modules-source
          libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth ccache libx11-dev libxtst-dev)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ -x scripts/resources.sh ]; then scripts/resources.sh; fi

export CCACHE_BASEDIR="$PWD"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)"

bundle="build/KaldenDezerador_artefacts/Release/VST3/Kalden Dezerador.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Kalden Dezerador.vst3"
cp -R "$bundle" "$HOME/.vst3/"
echo "Installed: $HOME/.vst3/Kalden Dezerador.vst3"

demo="$PWD/build/demo.wav"
build/tools/kalden-host --bundle "$HOME/.vst3/Kalden Dezerador.vst3" --signal chord --seconds 4 \
  --set mode=Chorus --set mix=50 --out "$demo"
echo "Demo rendered: $demo"
