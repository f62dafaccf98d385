#!/usr/bin/env bash
# Builds xiema and starts it against a virtual radio; the radio stops when the window closes.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
state="${XDG_STATE_HOME:-$HOME/.local/state}/xiema"
mkdir -p "$state"
./build/bin/xiema-radio --name virtual-radio --memory "$state/virtual-radio.mem" --log "$state/virtual-radio.log" "$@" &
radio=$!
trap 'kill $radio 2>/dev/null; wait $radio 2>/dev/null || true' EXIT
./build/bin/xiema
