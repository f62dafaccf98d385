#!/usr/bin/env bash
# Measures xiema against virtual radios: each operation, start-up, a soak and fleet runs. Options:
# --reps N --soak N --starts N; --fleet for the fleet runs alone; --plans for the plan check of
# 10,000 and 100,000 rows (CSV and .xlsx) alone; --records N for the records alone (one durable record,
# searches over N records); --records-window for the records window over 1,000,000 records alone;
# --shared-job for 3 benches × 4 lanes on one shared job of 48 rows
# against a PostgreSQL server it starts (and the same with one bench killed); --radios-per-hour for
# fast mode against the fixed waits; --cli-processes for whole xiema-cli processes against their floor.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
./build/bin/xiema-bench "$@"
