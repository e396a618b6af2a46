#!/usr/bin/env bash
# Runs every benchmark that checks a speed or memory goal, one after the other on the cores
# given, and ends with one table: each goal line as its benchmark printed it, then how many
# goals held and which were missed. Exits 1 when a goal was missed or a benchmark failed.
#
#   bash bench/goals.sh [--build build-bench-ci] [--cores 0,1] [--quick]
#
# --build  a Release build made with -DVKC_BUILD_BENCH=ON (docs/speed.md says how)
# --cores  the cores every benchmark, tool and simulated controller run on (default: 0,1)
# --quick  shorter runs of the long benchmarks (memory over minutes instead of an hour)
#
# The full output of each benchmark is kept in a scratch folder, named at the end.
set -uo pipefail

build=build-bench-ci
cores=0,1
quick=0
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --cores) cores=$2; shift 2 ;;
    --quick) quick=1; shift ;;
    -h|--help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "goals.sh: unknown argument '$1' (try --help)" >&2; exit 2 ;;
  esac
done

here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here" || exit 2
if [ ! -x "$build/app/vkc-service" ] || [ ! -d "$build/bench" ]; then
  echo "goals.sh: '$build' holds no Release build with benchmarks (see docs/speed.md)" >&2
  exit 2
fi
logs=$(mktemp -d "${TMPDIR:-/tmp}/vkc-goals-XXXXXX")
export QT_QPA_PLATFORM=offscreen

# name | command (run from the repository, pinned to the cores)
if [ "$quick" = 1 ]; then memory_minutes=8; warm_minutes=3; else memory_minutes=60; warm_minutes=10; fi
runs=(
  "chart|$build/bench/monitor/bench_monitor --benchmark_filter=BM_ChartSampleAndRepaint"
  "fast chart|$build/bench/recorder/bench_fast_chart"
  "history export|$build/bench/monitor/bench_history_export"
  "file stalls|$build/bench/files/bench_files --benchmark_filter=Stall"
  "request layer|$build/bench/link/bench_link --benchmark_filter=BM_PtyRequestLayerAgainstBareRoundTrip"
  "reading all values|$build/bench/params/bench_params --benchmark_filter=BM_ConnectReadOverTcp|BM_ColdConnectReadWithWireTime"
  "recorder|$build/bench/recorder/bench_recorder --benchmark_filter=BM_RecorderOverPtyWithWireTime"
  "firmware download|$build/bench/firmware/bench_firmware --benchmark_filter=BM_PtyDownload|BM_TcpDownloadAgainstRoundTrips|BM_PtyReadLimitsAndReadAllAgainstWireFloor"
  "start-up|python3 bench/app/startup.py --build $build"
  "replies at random moments|python3 bench/remote/random_arrival.py --build $build --count 500"
  "remote reply times|python3 bench/remote/remote_latency.py --build $build --wire-time"
  "slow controller|python3 bench/remote/slow_controller.py --build $build"
  "memory under a script|python3 bench/app/memory_under_script.py --build $build --minutes $memory_minutes --warm-up-minutes $warm_minutes"
  "memory on the Chart page|python3 bench/app/memory_under_script.py --build $build --minutes $memory_minutes --warm-up-minutes $warm_minutes --page tabPage_Chart"
)

failed=()
for run in "${runs[@]}"; do
  name=${run%%|*}
  command=${run#*|}
  log="$logs/${name// /_}.log"
  echo "== $name: $command"
  # shellcheck disable=SC2086  # the command is a word list on purpose
  if ! taskset -c "$cores" $command >"$log" 2>&1; then
    failed+=("$name (exit code $?, see $log)")
  fi
  grep -E '\b(MISSED|met|held|holds)\b' "$log" | sed 's/^/   /'
done

missed=$(cat "$logs"/*.log | grep -c 'MISSED')
held=$(cat "$logs"/*.log | grep -Ec '\b(met|held|holds)\b')
echo
echo "goals held: $held, missed: $missed; full output in $logs"
for f in "${failed[@]}"; do echo "benchmark failed: $f"; done
[ "$missed" = 0 ] && [ ${#failed[@]} = 0 ]
