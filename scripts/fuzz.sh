#!/usr/bin/env bash
# Runs the libFuzzer harnesses longer than CI does and prints the executions per harness.
#   scripts/fuzz.sh [SECONDS] [HARNESS...]     (default: 600 seconds each, every harness)
# Each harness keeps its corpus between runs in build-fuzz/corpus/<name> (seeded from
# tests/fuzz/corpus/<name>); an input that breaks it is left in build-fuzz/findings/<name>/
# and the script ends with a failure. Builds with clang in build-fuzz (or $VKC_FUZZ_BUILD).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift $(($# > 0 ? 1 : 0))
build=$(realpath -m "${VKC_FUZZ_BUILD:-build-fuzz}")

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVKC_FUZZ=ON -DVKC_BUILD_BENCH=OFF \
      "${launcher[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)" --target vkc_fuzzers

declare -A max_len
while read -r name len; do max_len[$name]=$len; done <"$build/fuzzers.txt"
harnesses=("$@")
((${#harnesses[@]})) || mapfile -t harnesses < <(cut -d' ' -f1 "$build/fuzzers.txt")

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp}
export QT_QPA_PLATFORM=offscreen
results=()
failed=0
for name in "${harnesses[@]}"; do
  [[ -n ${max_len[$name]:-} ]] || { echo "no harness named $name" >&2; exit 2; }
  corpus=$build/corpus/$name findings=$build/findings/$name log=$build/fuzz-logs/$name.log
  mkdir -p "$corpus" "$findings" "$(dirname "$log")"
  cp -rn tests/fuzz/corpus/"$name"/. "$corpus"/
  echo "fuzzing $name for $seconds s ..."
  status=ok
  "$build/tests/fuzz/fuzz_$name" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=20 \
      -max_len="${max_len[$name]}" -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" >"$log" 2>&1 ||
    { status="FINDING (see $log)"; failed=1; }
  runs=$(sed -n 's/^Done \([0-9]*\) runs in \([0-9]*\) second.*/\1 \2/p' "$log" | tail -1)
  [[ -n $runs ]] || runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  cov=$( (grep -o 'cov: [0-9]*' "$log" || true) | tail -1 | cut -d' ' -f2)
  results+=("$(printf '%-16s %12s %10s %8s %8s  %s' "$name" "${runs%% *}" \
    "$(awk -v r="$runs" 'BEGIN { split(r, a, " "); if (a[2] > 0) printf "%d", a[1] / a[2]; else print "-" }')" \
    "${cov:--}" "$(find "$corpus" -type f | wc -l)" "$status")")
done
printf '\n%-16s %12s %10s %8s %8s  %s\n' harness executions exec/s coverage corpus result
printf '%s\n' "${results[@]}"
exit "$failed"
