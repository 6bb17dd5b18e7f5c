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
stop_session() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  wm_pid=
  xvfb_pid=
}
finish() {
  stop_session
  rm -rf "$work"
}
trap finish EXIT

answers() {  # answers PROPERTY-LINE: the root window's property, once the server takes clients
  xprop -root "$1" 2>/dev/null
}

# Starts a server and a window manager; says why and returns 1 when either
# did not come up.
start_session() {
  # The server picks a free display itself and writes its number to fd 3.
  rm -f "$work/display"
  mkfifo "$work/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  local number
  if ! read -r -t 20 number <"$work/display"; then
    echo "window session: Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    return 1
  fi
  export DISPLAY=":$number"
  # A home of its own, so that the window manager reads no user's settings.
  export HOME="$work/home"
  mkdir -p "$HOME"
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  for _ in $(seq 200); do
    answers _NET_SUPPORTING_WM_CHECK | grep -q 'window id' && return 0
    kill -0 "$wm_pid" 2>/dev/null || break
    sleep 0.1
  done
  answers _NET_SUPPORTING_WM_CHECK | grep -q 'window id' && return 0
  echo "window session: openbox did not take display $DISPLAY:" >&2
  cat "$work/openbox.log" >&2
  if kill -0 "$xvfb_pid" 2>/dev/null; then
    echo "(the X server is running)" >&2
  else
    echo "(the X server has ended)" >&2
  fi
  cat "$work/xvfb.log" >&2
  return 1
}

# A loaded machine has once left the window manager unable to open a display
# the server had just announced; a second server and manager are tried before
# the session is counted as failed, and every failed start says why.
started=
for attempt in 1 2 3; do
  if start_session; then
    started=yes
    break
  fi
  stop_session
  echo "window session: start $attempt of 3 failed" >&2
done
[ -n "$started" ] || exit 1

mkdir -p "$shots"
# The X server, not the test suite's offscreen stand-in, and Qt's own file
# picker rather than a desktop's.
env QT_QPA_PLATFORM=xcb QT_QPA_PLATFORMTHEME= SESSION_SHOTS="$shots" "$program"
