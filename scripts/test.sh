#!/usr/bin/env bash
# Builds and runs every test: a plain build, the same under AddressSanitizer and
# UndefinedBehaviorSanitizer, the decoders' fuzz targets (clang's libFuzzer) for a bounded time, and
# the Debian package built, installed on this machine, run and purged.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
# Most tests sleep through the radio's fixed waits, so more of them than cores run side by side.
parallel=$((jobs * 2))

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
(cd build && ctest --output-on-failure -j "$parallel")

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DXIEMA_SANITIZE=ON >/dev/null
cmake --build build-asan -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build-asan && ctest --output-on-failure -j "$parallel")

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DXIEMA_FUZZ=ON >/dev/null
cmake --build build-fuzz -j "$jobs" --target fuzz_decode_field fuzz_split_delimited fuzz_reply_checks fuzz_backup_file \
  fuzz_csv_table fuzz_xlsx_reader fuzz_fleet_profile
(cd build-fuzz && ctest --output-on-failure -j "$jobs")

bash scripts/package-check.sh

# The Windows build under wine, against the virtual radio on a COM port. Qt for Windows is built
# once into a cache outside the clone; the first run spends most of its time there.
bash scripts/windows.sh --test
