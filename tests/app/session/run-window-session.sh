#!/usr/bin/env bash
# run-window-session.sh PROGRAM SHOTS: runs the window session PROGRAM on an X
# server of its own (Xvfb, on whatever display number is free) with a window
# manager (openbox), as a user's desktop has one, and leaves its screenshots
# in SHOTS. Needs no display of the host.
set -euo pipefail
program=$1
shots=$2
for tool in Xvfb:xvfb openbox:openbox xprop:x11-utils; do
  if ! command -v "${tool%%:*}" >/dev/null 2>&1; then
    echo "window session: ${tool%%:*} is missing (Debian package ${tool##*:}; tools/setup.sh installs it)" >&2
    exit 1
  fi
done

work=$(mktemp -d)
xvfb_pid=
wm_pid=
finish() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT

# The server picks a free display itself and writes its number to fd 3.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
if ! read -r -t 20 number <"$work/display"; then
  echo "window session: Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$number"

# A home of its own, so that the window manager reads no user's settings.
export HOME="$work/home"
mkdir -p "$HOME"
openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
  echo "window session: openbox did not take the display:" >&2
  cat "$work/openbox.log" >&2
  exit 1
fi

mkdir -p "$shots"
# The X server, not the test suite's offscreen stand-in, and Qt's own file
# picker rather than a desktop's.
env QT_QPA_PLATFORM=xcb QT_QPA_PLATFORMTHEME= SESSION_SHOTS="$shots" "$program"
