#!/usr/bin/env bash
# Runs one test executable on a private virtual X server with Qt's xcb
# platform, so it sees a real X keyboard map, real key events and real window
# activation. Exits 77 (ctest: skipped) only when Xvfb is not installed; a
# server that is installed but does not start is a failure.
set -u
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "run-under-xvfb: Xvfb is not installed; skipping" >&2
  exit 77
fi
work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# -displayfd: the server picks a free display and writes its number when ready.
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp -noreset 3>"$work/display" >"$work/log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 600); do
  [ -s "$work/display" ] && break
  if ! kill -0 "$xvfb_pid" 2>/dev/null; then
    echo "run-under-xvfb: Xvfb did not start:" >&2
    cat "$work/log" >&2
    exit 1
  fi
  sleep 0.05
done
if [ ! -s "$work/display" ]; then
  echo "run-under-xvfb: Xvfb gave no display number" >&2
  exit 1
fi

unset WAYLAND_DISPLAY XKB_DEFAULT_RULES XKB_DEFAULT_MODEL XKB_DEFAULT_LAYOUT XKB_DEFAULT_VARIANT XKB_DEFAULT_OPTIONS
export DISPLAY=":$(head -n1 "$work/display")"
export QT_QPA_PLATFORM=xcb
"$@"
exit $?
