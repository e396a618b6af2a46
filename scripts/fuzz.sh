#!/usr/bin/env bash
# Runs the libFuzzer harnesses longer than CI does and prints, per harness, the executions, the
# executions per second and the coverage (at the start of the run and at its end).
#   scripts/fuzz.sh [-j JOBS] [-r RUNS] [SECONDS] [HARNESS...]   (default: 600 s each, every harness)
# -j JOBS (or VKC_FUZZ_JOBS): harnesses run side by side, one core each (default 1). Give it only
#   the cores you may use.
# -r RUNS (or VKC_FUZZ_RUNS): a harness also stops once it has run RUNS inputs, so fast ones
#   free their core for the slow ones; SECONDS stays the limit.
# Each harness keeps its corpus between runs in build-fuzz/corpus/<name> (seeded from
# tests/fuzz/corpus/<name>); an input that breaks it is left in build-fuzz/findings/<name>/
# and the script ends with a failure. Builds with clang in build-fuzz (or $VKC_FUZZ_BUILD), on
# $VKC_BUILD_JOBS cores (all by default).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${VKC_FUZZ_JOBS:-1}
runs=${VKC_FUZZ_RUNS:-}
while getopts "j:r:" option; do
  case $option in
    j) jobs=$OPTARG ;;
    r) runs=$OPTARG ;;
    *) echo "usage: $0 [-j JOBS] [-r RUNS] [SECONDS] [HARNESS...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[[ $jobs =~ ^[1-9][0-9]*$ ]] || { echo "jobs must be a positive number, not '$jobs'" >&2; exit 2; }
[[ -z $runs || $runs =~ ^[1-9][0-9]*$ ]] || { echo "runs must be a positive number, not '$runs'" >&2; exit 2; }
seconds=${1:-600}
shift $(($# > 0 ? 1 : 0))
build=$(realpath -m "${VKC_FUZZ_BUILD:-build-fuzz}")

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVKC_FUZZ=ON -DVKC_BUILD_BENCH=OFF \
      "${launcher[@]}" >/dev/null
cmake --build "$build" -j"${VKC_BUILD_JOBS:-$(nproc)}" --target vkc_fuzzers

declare -A max_len flags
while read -r name len extra; do
  max_len[$name]=$len
  flags[$name]=$extra
done <"$build/fuzzers.txt"
harnesses=("$@")
((${#harnesses[@]})) || mapfile -t harnesses < <(cut -d' ' -f1 "$build/fuzzers.txt")
for name in "${harnesses[@]}"; do
  [[ -n ${max_len[$name]:-} ]] || { echo "no harness named $name" >&2; exit 2; }
done

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp}
export QT_QPA_PLATFORM=offscreen
logs=$build/fuzz-logs
mkdir -p "$logs"

# Runs one harness and leaves its line of the table in $logs/<name>.result.
fuzz_one() {
  local name=$1
  local corpus=$build/corpus/$name findings=$build/findings/$name log=$logs/$name.log
  mkdir -p "$corpus" "$findings"
  cp -rn tests/fuzz/corpus/"$name"/. "$corpus"/
  local status=ok
  local -a options=(-max_total_time="$seconds" -rss_limit_mb=2048 -timeout=20 -max_len="${max_len[$name]}"
                    -print_final_stats=1 -artifact_prefix="$findings/")
  [[ -n $runs ]] && options+=(-runs="$runs")
  # shellcheck disable=SC2206  # the harness's flags are words
  options+=(${flags[$name]})
  "$build/tests/fuzz/fuzz_$name" "${options[@]}" "$corpus" >"$log" 2>&1 || status="FINDING (see $log)"
  local executed elapsed start_cov end_cov
  executed=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  elapsed=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1)
  start_cov=$( (grep -E '^#[0-9]+\s+INITED' "$log" || true) | grep -o 'cov: [0-9]*' | head -1 | cut -d' ' -f2)
  end_cov=$( (grep -o 'cov: [0-9]*' "$log" || true) | tail -1 | cut -d' ' -f2)
  printf '%-20s %12s %10s %9s %9s %8s  %s\n' "$name" "${executed:--}" \
    "$(awk -v r="${executed:-0}" -v s="${elapsed:-0}" 'BEGIN { if (s > 0) printf "%d", r / s; else print "-" }')" \
    "${start_cov:--}" "${end_cov:--}" "$(find "$corpus" -type f | wc -l)" "$status" >"$logs/$name.result"
  echo "$name done: $status"
}

echo "fuzzing ${#harnesses[@]} harnesses for at most $seconds s each${runs:+ or $runs runs}, $jobs at a time ..."
rm -f "$logs"/*.result
running=0
for name in "${harnesses[@]}"; do
  if ((running >= jobs)); then
    wait -n || true
    running=$((running - 1))
  fi
  fuzz_one "$name" &
  running=$((running + 1))
done
wait

printf '\n%-20s %12s %10s %9s %9s %8s  %s\n' harness executions exec/s cov-start cov-end corpus result
failed=0
for name in "${harnesses[@]}"; do
  cat "$logs/$name.result"
  grep -q '  ok$' "$logs/$name.result" || failed=1
done
exit "$failed"
