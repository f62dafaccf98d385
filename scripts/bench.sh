#!/usr/bin/env bash
# Measures xiema against a virtual radio: each operation, start-up, and a soak. Options: --reps N --soak N --starts N.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
./build/bin/xiema-bench "$@"
