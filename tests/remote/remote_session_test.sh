#!/bin/sh
# The real tool, offscreen, connected to the real simulated controller over TCP, driven through
# its remote interface by the example client that knows only the command table.
# Usage: remote_session_test.sh VKC_SERVICE VKC_SIM CLIENT_SCRIPT
set -eu
service=$1 sim=$2 client=$3
work=$(mktemp -d)
cleanup() {
  [ -n "${tool_pid:-}" ] && kill "$tool_pid" 2>/dev/null || true
  [ -n "${sim_pid:-}" ] && kill "$sim_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
sim_port=$(free_port)
remote_port=$(free_port)

"$sim" --port "$sim_port" --clear-time 200 --reboot-time 300 >"$work/sim.log" 2>&1 &
sim_pid=$!
export QT_QPA_PLATFORM=offscreen HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
mkdir -p "$HOME"
VKC_CONTROLLER_PORT=$sim_port "$service" /IP 127.0.0.1 /SeSoTCP_Interface "$remote_port" >"$work/tool.log" 2>&1 &
tool_pid=$!

if ! python3 "$client" --port "$remote_port" --workdir "$work/session" --timeout 90; then
  echo "--- tool output"; tail -n 40 "$work/tool.log"
  echo "--- simulated controller output"; tail -n 20 "$work/sim.log"
  exit 1
fi
