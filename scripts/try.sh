#!/usr/bin/env bash
# Installs the packages, builds the tool and the simulated controller, starts the simulated
# controller on 127.0.0.1:50000 and opens the tool connected to it over Ethernet.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh
build=build-release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVKC_BUILD_TESTS=OFF -DVKC_BUILD_BENCH=OFF
cmake --build "$build" -j"$(nproc)" --target vkc-service vkc-sim
"$build/sim/vkc-sim" --port 50000 &
sim_pid=$!
trap 'kill $sim_pid 2>/dev/null || true' EXIT
sleep 0.5
if [[ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "No display found: starting the window under Xvfb (set DISPLAY to use your own)." >&2
  xvfb-run -a -s "-screen 0 1280x1024x24" "$build/app/vkc-service" /IP 127.0.0.1 "$@"
else
  "$build/app/vkc-service" /IP 127.0.0.1 "$@"
fi
