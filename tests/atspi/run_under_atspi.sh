#!/usr/bin/env bash
# run_under_atspi.sh APP CHECK.py
#
# Runs the real application as a screen reader meets it: a private Xvfb, a
# private D-Bus session bus and the AT-SPI accessibility bus (at-spi-bus-launcher,
# activated through D-Bus; it starts at-spi2-registryd), a fresh HOME, Qt's
# accessibility forced on. Then runs CHECK.py with a python3 that has pyatspi,
# passing APP; CHECK.py starts the application itself (so it can choose the
# arguments) and exits non-zero on failure. Everything started here is stopped
# by PID at the end.
#
# Needs (Debian): xvfb dbus-daemon dbus-bin at-spi2-core python3-pyatspi
# gir1.2-atspi-2.0 xdotool (scripts/install-deps installs them).
set -u
[ $# -eq 2 ] || { echo "usage: $0 APP CHECK.py" >&2; exit 64; }
app=$1 check=$2

for prog in Xvfb dbus-daemon dbus-send xdotool; do
  command -v "$prog" >/dev/null 2>&1 || { echo "run_under_atspi: $prog is missing (run scripts/install-deps)" >&2; exit 69; }
done
py=""
for cand in /usr/bin/python3 $(type -ap python3); do
  if "$cand" -c 'import pyatspi' >/dev/null 2>&1; then py=$cand; break; fi
done
[ -n "$py" ] || { echo "run_under_atspi: no python3 with pyatspi (run scripts/install-deps)" >&2; exit 69; }

work=$(mktemp -d -t folvix-atspi.XXXXXX)
xvfb_pid="" dbus_pid=""
stop_pid() {
  [ -n "$1" ] || return 0
  kill -TERM "$1" 2>/dev/null || return 0
  for _ in $(seq 30); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done
  kill -KILL "$1" 2>/dev/null
}
cleanup() {
  set +e
  # The bus launcher and registry were activated by our session bus: they are its children.
  local children=""
  [ -n "$dbus_pid" ] && children=$(ps -o pid= --ppid "$dbus_pid" 2>/dev/null | tr -d ' ')
  for p in $children; do
    for c in $(ps -o pid= --ppid "$p" 2>/dev/null | tr -d ' '); do stop_pid "$c"; done
    stop_pid "$p"
  done
  stop_pid "$dbus_pid"
  stop_pid "$xvfb_pid"
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

unset AT_SPI_BUS_ADDRESS SESSION_MANAGER NO_AT_BRIDGE QT_QPA_PLATFORMTHEME QT_QPA_PLATFORM
export LANG=C.UTF-8
export XDG_RUNTIME_DIR=$work/run HOME=$work/home XDG_CONFIG_HOME=$work/home/.config \
       XDG_DATA_HOME=$work/home/.local/share XDG_CACHE_HOME=$work/home/.cache XDG_STATE_HOME=$work/home/.local/state
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME"

Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "run_under_atspi: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 69; }
export DISPLAY=:$(head -n 1 "$work/display" | tr -d ' \n')

dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$work/bus" >"$work/dbus.log" 2>&1 &
dbus_pid=$!
for _ in $(seq 100); do [ -s "$work/bus" ] && break; sleep 0.1; done
[ -s "$work/bus" ] || { echo "run_under_atspi: dbus-daemon did not start" >&2; cat "$work/dbus.log" >&2; exit 69; }
export DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus")

# Asking org.a11y.Bus for its address activates the accessibility bus.
a11y=$(dbus-send --session --print-reply --reply-timeout=20000 --dest=org.a11y.Bus /org/a11y/bus \
  org.a11y.Bus.GetAddress 2>"$work/a11y.err" | sed -n 's/^ *string "\(.*\)"$/\1/p')
[ -n "$a11y" ] || { echo "run_under_atspi: no accessibility bus (at-spi2-core)" >&2; cat "$work/a11y.err" >&2; exit 69; }

export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 FOLVIX_ATSPI_WORK=$work
"$py" "$check" "$app"
