#!/usr/bin/env bash
# Runs a test program on a private X display (Xvfb) managed by openbox, so that
# what only a real window manager does (stacking, transients, minimising) can
# be tested. Without Xvfb, openbox, xprop, xwininfo and xdotool the test is
# skipped (exit 77), or fails when MERVANE_REQUIRE_WM is set, as in CI.
set -u

missing=()
for tool in Xvfb openbox xprop xwininfo xdotool; do
  command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ -n "${MERVANE_REQUIRE_WM:-}" ]; then
    echo "error: missing ${missing[*]} (scripts/setup.sh installs them)" >&2
    exit 1
  fi
  echo "skipped: missing ${missing[*]}" >&2
  exit 77
fi

work=$(mktemp -d)
xvfb_pid=""
wm_pid=""
cleanup() {
  stop_servers
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number to the descriptor.
# Under a loaded machine a server can write its number and still not accept
# the first client, or openbox can lose its first connection; so each step is
# checked with a real client and tried again, and every log is shown when all
# tries fail.
start_xvfb() {
  : >"$work/display"
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >>"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  exec 3>&-
  for _ in $(seq 100); do
    grep -q '^[0-9][0-9]*$' "$work/display" 2>/dev/null && break
    kill -0 "$xvfb_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  grep -q '^[0-9][0-9]*$' "$work/display" || return 1
  export DISPLAY=":$(head -n1 "$work/display")"
  for _ in $(seq 100); do
    xprop -root >/dev/null 2>&1 && return 0
    kill -0 "$xvfb_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

start_openbox() {
  HOME="$work" openbox >>"$work/openbox.log" 2>&1 &
  wm_pid=$!
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && return 0
    kill -0 "$wm_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

stop_servers() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  wm_pid=""
  xvfb_pid=""
}

started=""
for attempt in 1 2 3; do
  if start_xvfb && start_openbox; then
    started=1
    break
  fi
  echo "note: attempt $attempt to start Xvfb and openbox failed" >&2
  stop_servers
  sleep 1
done
if [ -z "$started" ]; then
  echo "error: Xvfb with openbox did not start" >&2
  echo "--- Xvfb:" >&2
  cat "$work/xvfb.log" >&2
  echo "--- openbox:" >&2
  cat "$work/openbox.log" 2>/dev/null >&2
  exit 1
fi

QT_QPA_PLATFORM=xcb "$@"
