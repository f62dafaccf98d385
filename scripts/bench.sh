#!/usr/bin/env bash
# Measures xiema against virtual radios: each operation, start-up, a soak and fleet runs. Options:
# --reps N --soak N --starts N; --fleet for the fleet runs alone.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
./build/bin/xiema-bench "$@"
