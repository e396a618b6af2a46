#!/usr/bin/env bash
# Installs what the tests need, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer (clang), runs the whole test suite and each libFuzzer harness
# briefly. Then builds (without running) the benchmarks as they are measured: Release, no
# sanitizers, warnings as errors (gcc). Last it builds and checks the Debian package.
set -euo pipefail
cd "$(dirname "$0")/.."

# Each stage's wall time, printed at the end (also when a stage fails), so the slow one shows.
stage_names=()
stage_seconds=()
stage_started=$SECONDS
stage_name=""
stage() {
  if [[ -n $stage_name ]]; then
    stage_names+=("$stage_name")
    stage_seconds+=($((SECONDS - stage_started)))
  fi
  stage_name=$1
  stage_started=$SECONDS
}
report_stages() {
  stage ""
  echo "Stage times:"
  for i in "${!stage_names[@]}"; do
    printf '  %-28s %5d s\n' "${stage_names[$i]}" "${stage_seconds[$i]}"
  done
  printf '  %-28s %5d s\n' "total" "$SECONDS"
}
trap report_stages EXIT

stage "packages"
bash scripts/install-packages.sh
# One clang build with AddressSanitizer and UndefinedBehaviorSanitizer holds the tests and the
# libFuzzer harnesses, so the libraries are compiled once for both.
stage "sanitizer build"
build=build-test
# A folder configured by an earlier gcc build keeps its compiler in the cache; start it afresh.
fresh=()
if [[ -f $build/CMakeCache.txt ]] && ! grep -q '^CMAKE_CXX_COMPILER:FILEPATH=.*clang++' "$build/CMakeCache.txt"; then
  fresh=(--fresh)
fi
CC=clang CXX=clang++ cmake "${fresh[@]}" -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVKC_SANITIZE=ON -DVKC_FUZZ=ON \
      -DVKC_FUZZ_SECONDS=10 -DVKC_BUILD_BENCH=OFF
cmake --build "$build" -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp
stage "tests"
ctest --test-dir "$build" --output-on-failure -j2 -LE fuzz

# Fuzzing: every libFuzzer harness runs 10 s on a copy of its seed corpus.
stage "fuzzing"
ctest --test-dir "$build" --output-on-failure -j2 -L fuzz

stage "benchmark build"
bench_build=build-bench-ci
cmake -S . -B "$bench_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVKC_SANITIZE=OFF -DVKC_BUILD_TESTS=OFF \
      -DVKC_BUILD_BENCH=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
cmake --build "$bench_build" -j"$(nproc)"

# The installable package, from the Release programs of the benchmark build: the .deb, and its
# check, which installs it, runs the installed programs for a few seconds and removes it again.
stage "package"
rm -f "$bench_build"/vkc-service_*.deb
(cd "$bench_build" && cpack -G DEB)
timeout 120 bash packaging/check-package.sh "$bench_build"/vkc-service_*.deb
