#!/bin/sh
# The terminal-only commands of vkc-service (--help, --version, --set-access-code) run where
# there is no display at all, and a new access code that could never be typed into the login
# box is refused without touching the stored one. A start with a window where there is no
# display, or with an adapter switch that lost its argument, is refused with exit code 2 and
# says why. Usage: command_line_test.sh <vkc-service>
set -u
tool=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export XDG_CONFIG_HOME="$home"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
settings="$home/VKC/VKC Service Software.conf"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

expect_output() {  # <switch> <text the output must contain>
  out=$("$tool" "$1" 2>&1)
  status=$?
  [ $status -eq 0 ] || fail "$1 ends with status $status: $out"
  case $out in *"$2"*) ;; *) fail "$1 does not print \"$2\": $out" ;; esac
}
expect_output --help "Usage:"
expect_output -h "/SeSoTCP_Interface <port>"
expect_output --version "VKC Service Software 5.10"
expect_output --help "/Headless"

expect_refusal() {  # <what> <text the error must contain> <command...>
  what=$1 wanted=$2
  shift 2
  err=$(timeout 30 "$@" 2>&1 >/dev/null)
  status=$?
  [ $status -eq 2 ] || fail "$what ends with status $status, expected 2: $err"
  case $err in *"$wanted"*) ;; *) fail "$what does not say \"$wanted\": $err" ;; esac
}
expect_refusal "a window without a display" "Start it with /Headless" "$tool"
expect_refusal "a window on a display that does not answer" "Start it with /Headless" env DISPLAY=:9917 "$tool"
expect_refusal "/Port without its path" "/Port needs a serial device path" "$tool" /Headless /Port
expect_refusal "/AdapterSerial without its number" "/AdapterSerial needs an adapter serial number" "$tool" /AdapterSerial

set_code() {  # reads the code from standard input
  "$tool" --set-access-code 2>&1 >/dev/null
}
err=$(printf 'n3w-code\n' | set_code) || fail "a good code is refused: $err"
[ -f "$settings" ] || fail "no settings file at $settings"
stored=$(cat "$settings" 2>/dev/null)

expect_refused() {  # <what> <message part> <file with the input>
  err=$(set_code <"$3") && fail "$1 is accepted"
  case $err in *"$2"*) ;; *) fail "$1: no \"$2\" in: $err" ;; esac
  [ "$(cat "$settings" 2>/dev/null)" = "$stored" ] || fail "$1 changed the stored code"
}
input="$home/input"
head -c 100000 /dev/zero | tr '\0' x >"$input"
expect_refused "a code of 100,000 characters" "longer than 64 characters" "$input"
printf 'caf\351\n' >"$input"
expect_refused "a Latin-1 code" "not valid UTF-8" "$input"
printf '\n' >"$input"
expect_refused "an empty code" "No access code given" "$input"
expect_refused "no input at all" "No access code given" /dev/null

[ $failures -eq 0 ] && echo "all command-line checks passed"
exit $((failures > 0))
