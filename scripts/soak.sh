#!/usr/bin/env bash
# A long soak of the tool under AddressSanitizer and LeakSanitizer: hours of simulated
# controller time against the real window (chart, history, recorder log, reconnections), with
# resident memory and open descriptors sampled; LeakSanitizer reports at the end.
#   scripts/soak.sh [MINUTES] [more vkc-soak options]     (default 15 minutes)
# The baseline is taken after half the run, once the chart and the history have reached their
# bounds. VKC_SOAK_BUILD names an existing sanitizer build folder to use instead of build-soak.
set -euo pipefail
cd "$(dirname "$0")/.."
minutes=${1:-15}
shift || true
build=${VKC_SOAK_BUILD:-build-soak}
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVKC_SANITIZE=ON -DVKC_BUILD_BENCH=OFF
fi
cmake --build "$build" -j"$(nproc)" --target vkc-soak
seconds=$((minutes * 60))
export QT_QPA_PLATFORM=offscreen
# A small quarantine: freed memory held back by the sanitizer is not the tool's growth.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:quarantine_size_mb=16
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp
exec "$build/tests/soak/vkc-soak" --wall-seconds "$seconds" --warm-up-seconds $((seconds / 2)) \
  --sample-seconds 60 --check "$@"
