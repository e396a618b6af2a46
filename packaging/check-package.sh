#!/usr/bin/env bash
# Checks a built .deb: its dependencies and files, the desktop entry and the systemd template
# unit, then installs it, runs the installed vkc-service headless (no display, no platform
# chosen) against the installed vkc-sim for a few seconds (the protocol trace shows that they
# talked), stops it with SIGTERM as systemd would (exit code 0), and removes the package again.
# Usage: check-package.sh <vkc-service_*.deb>   (as root, or with sudo)
set -euo pipefail
deb=$(realpath "$1")
as_root=()
[[ $(id -u) -ne 0 ]] && as_root=(sudo)

fail() {
  echo "package check: $*" >&2
  exit 1
}

info=$(dpkg-deb -I "$deb")
echo "$info" | grep -E '^ (Package|Version|Depends):'
depends=$(echo "$info" | sed -n 's/^ Depends: //p')
# Found by dpkg-shlibdeps from the programs' libraries, not written by hand.
for library in libqt6widgets6 libqt6network6 libqcustomplot; do
  [[ $depends == *"$library"* ]] || fail "Depends lacks $library: $depends"
done

contents=$(dpkg-deb -c "$deb")
for path in usr/bin/vkc-service usr/bin/vkc-sim usr/share/applications/vkc-service.desktop \
            usr/share/icons/hicolor/scalable/apps/vkc-service.svg usr/lib/udev/rules.d/60-vkc-ftdi.rules \
            usr/lib/systemd/system/vkc-service@.service usr/share/doc/vkc-service/examples/vkc-service-unit.conf \
            usr/bin/vkc-remote usr/lib/python3/dist-packages/vkc_remote/cli.py; do
  grep -q " \./$path\$" <<<"$contents" || fail "$path is not in the package"
done

work=$(mktemp -d)
installed=0
tool_pid=
sim_pid=
cleanup() {
  [[ -n $tool_pid ]] && kill "$tool_pid" 2>/dev/null || true
  [[ -n $sim_pid ]] && kill "$sim_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  if ((installed)); then
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get "${apt_wait[@]}" remove -y -qq vkc-service >/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT

if command -v desktop-file-validate >/dev/null; then
  dpkg-deb -x "$deb" "$work/root"
  desktop-file-validate "$work/root/usr/share/applications/vkc-service.desktop" || fail "the desktop entry is invalid"
fi

# One installed check at a time on this machine (two test runs side by side would install and
# remove the one system package under each other), and apt waits for a package manager that
# runs elsewhere rather than failing at once.
exec 9>/tmp/vkc-service-package-check.lock
flock 9
apt_wait=(-o DPkg::Lock::Timeout=300)
if dpkg-query -W -f='${Status}' vkc-service 2>/dev/null | grep -q "install ok installed"; then
  echo "package check: vkc-service is installed already; it is left alone and the installed run is skipped"
  exit 0
fi
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get "${apt_wait[@]}" install -y -qq "$deb" >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log"; fail "the package does not install"; }
installed=1

if command -v systemd-analyze >/dev/null; then
  systemd-analyze verify /usr/lib/systemd/system/vkc-service@.service || fail "the systemd unit does not verify"
fi
grep -q '^ExecStart=/usr/bin/vkc-service /Headless \$VKC_SWITCHES$' /usr/lib/systemd/system/vkc-service@.service ||
  fail "the systemd unit does not start /usr/bin/vkc-service /Headless"

version=$(/usr/bin/vkc-service --version)
[[ $version == "VKC Service Software 5.10" ]] || fail "vkc-service --version says: $version"
remote_version=$(/usr/bin/vkc-remote --version)
[[ $remote_version == "vkc-remote 5.10" ]] || fail "vkc-remote --version says: $remote_version"

# An address of its own on the loopback network, so that no other simulated controller on this
# machine answers in its place.
address=127.77.$((RANDOM % 250 + 1)).$((RANDOM % 250 + 1))
/usr/bin/vkc-sim --listen "$address" >"$work/sim.log" 2>&1 &
sim_pid=$!
export XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM /usr/bin/vkc-service /Headless /IP "$address" /Trace \
  >"$work/tool.log" 2>&1 &
tool_pid=$!
trace="$XDG_DATA_HOME/VKC/VKC Service Software/protocol-trace.log"
for _ in $(seq 1 50); do
  grep -q " Ethernet RX !" "$trace" 2>/dev/null && break
  kill -0 "$tool_pid" 2>/dev/null || break
  sleep 0.2
done
kill -0 "$tool_pid" 2>/dev/null || { cat "$work/tool.log"; fail "the installed vkc-service ended by itself"; }
grep -q " Ethernet RX !" "$trace" 2>/dev/null ||
  { cat "$work/tool.log" "$work/sim.log"; fail "no reply from the installed vkc-sim reached the installed vkc-service"; }
kill -TERM "$tool_pid"
status=0
wait "$tool_pid" || status=$?
tool_pid=
[[ $status -eq 0 ]] || { cat "$work/tool.log"; fail "the installed vkc-service ended with $status on SIGTERM, not 0"; }
echo "package check: the installed $version talked headless to the installed vkc-sim at $address and" \
     "stopped on SIGTERM; removing the package again"
