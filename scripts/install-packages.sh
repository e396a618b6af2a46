#!/usr/bin/env bash
# Installs the Debian packages needed to build, run and test the tool.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config lld
  qt6-base-dev libgl-dev libqcustomplot-dev libqcustomplot2.1-qt6
  libgtest-dev libgmock-dev libbenchmark-dev
  socat xvfb xauth fonts-dejavu-core python3 python3-venv
  chromium  # the remote interface's web-page test drives a real browser
  clang libclang-rt-dev
  dpkg-dev desktop-file-utils
  heaptrack  # where the memory of a long benchmark run goes (docs/speed.md)
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=()
  [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi
