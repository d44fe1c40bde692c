#!/usr/bin/env bash
# Installs what is missing, builds the suite and starts the configurator on
# the emulated Veltrax mouse and keyboard (no hardware needed). The emulated
# devices keep what is written to them in the configuration folder, so the
# next run finds them as this one left them.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/veltrax-ccache}"
export CCACHE_BASEDIR="$PWD"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
if [ -x build/shell/configurator ]; then
  exec build/shell/configurator --emulate "$@"
fi
echo "The configurator is not built yet; the emulated devices can be driven with build/tools/veltraxctl --emulate." >&2
exit 1
