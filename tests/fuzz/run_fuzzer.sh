#!/usr/bin/env bash
# Runs one libFuzzer harness for a bounded time on a fresh copy of its seed corpus, so the
# checked-in seeds never grow. Usage: run_fuzzer.sh BINARY SEED_DIR WORK_DIR SECONDS MAX_LEN [FLAG...]
# A finding leaves its input in WORK_DIR/findings and fails the run.
set -euo pipefail
binary=$1 seeds=$2 work=$3 seconds=$4 max_len=$5
shift 5
rm -rf "$work"
mkdir -p "$work/corpus" "$work/findings"
cp -r "$seeds"/. "$work/corpus/"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
exec "$binary" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=20 -max_len="$max_len" \
     -print_final_stats=1 -artifact_prefix="$work/findings/" "$@" "$work/corpus"
