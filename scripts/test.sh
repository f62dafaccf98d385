#!/usr/bin/env bash
# Builds and runs every test: a plain build, the same under AddressSanitizer and
# UndefinedBehaviorSanitizer, the decoders' fuzz targets (clang's libFuzzer) for a bounded time, and
# the Debian package built, installed on this machine, run and purged.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$(date +%s)
stage_start=$started
# Each stage's time in the log, so the next change can see where the time goes.
stage() {
  local now
  now=$(date +%s)
  [ -z "${stage_name:-}" ] || echo "== $stage_name: $((now - stage_start)) s"
  stage_name=$1
  stage_start=$now
  [ -z "$stage_name" ] || echo "== $stage_name"
}
stage "packages"
bash scripts/setup.sh
bash scripts/windows.sh --packages
jobs=$(nproc)

# Qt for Windows (with SQLite, OpenSSL and libpq) is built once into a cache outside the clone. When
# the cache is stale it builds at the lowest priority while the Linux stages run: those mostly
# sleep through the radio's fixed waits, and take the processors first whenever they want them.
qt_log=$PWD/build-win-qt.log
nice -n 19 bash scripts/windows.sh --qt >"$qt_log" 2>&1 &
qt_build=$!
trap 'kill $qt_build 2>/dev/null || true' EXIT
# Most tests sleep through the radio's fixed waits, so more of them than cores run side by side.
parallel=$((jobs * 2))

stage "plain build and tests"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
(cd build && ctest --output-on-failure -j "$parallel")

stage "AddressSanitizer and UndefinedBehaviorSanitizer build and tests"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DXIEMA_SANITIZE=ON >/dev/null
cmake --build build-asan -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build-asan && ctest --output-on-failure -j "$parallel")

stage "fuzz targets"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DXIEMA_FUZZ=ON >/dev/null
cmake --build build-fuzz -j "$jobs" --target fuzz_decode_field fuzz_split_delimited fuzz_reply_checks fuzz_backup_file \
  fuzz_csv_table fuzz_xlsx_reader fuzz_fleet_profile
(cd build-fuzz && ctest --output-on-failure -j "$jobs")

stage "Debian package"
bash scripts/package-check.sh

stage "Qt for Windows (waiting for its build, when the cache was stale)"
if ! wait $qt_build; then
  tail -40 "$qt_log"
  exit 1
fi
trap - EXIT
cat "$qt_log"

# The Windows build under wine, against the virtual radio on a COM port.
stage "Windows build and the wine suite"
bash scripts/windows.sh --test
stage ""
echo "== all tests passed in $(( $(date +%s) - started )) s"
