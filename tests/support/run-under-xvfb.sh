#!/usr/bin/env bash
# Runs one test program on a private Xvfb display, with what it asks for beside it:
#   --wm      openbox (focus, stays-on-top and windowactivate need a window manager)
#   --atspi   a private D-Bus session bus with the AT-SPI bus started on it
#   --tray    a tray host (trayer)
#   --deadline N   seconds before the program is stopped (keep below ctest's own TIMEOUT,
#                  whose SIGKILL would skip the clean-up below)
# Every process it starts is stopped, and its temporary folder removed, however the program ends.
set -u

deadline=300 wm=0 atspi=0 tray=0
while [ $# -gt 0 ]; do
  case "$1" in
    --deadline) deadline=$2; shift 2 ;;
    --wm) wm=1; shift ;;
    --atspi) atspi=1; shift ;;
    --tray) tray=1; shift ;;
    --) shift; break ;;
    *) break ;;
  esac
done

dir=$(mktemp -d)
chmod 700 "$dir"

started=()
# Each process this script started in the background, and everything they started in turn.
process_tree() {
  local pid
  for pid in "$@"; do
    kill -0 "$pid" 2>/dev/null || continue
    echo "$pid"
    process_tree $(ps -o pid= --ppid "$pid")
  done
}

cleanup() {
  local pids
  pids=$(process_tree "${started[@]}")
  [ -n "$pids" ] && kill -TERM $pids 2>/dev/null
  for _ in $(seq 50); do
    pids=$(process_tree $pids)
    [ -z "$pids" ] && break
    sleep 0.1
  done
  [ -n "$pids" ] && kill -KILL $pids 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

# Everything, start-up included, must end within the deadline. Start-up gets no shorter limit of its own:
# on a loaded two-core machine a window manager or bus can take long to come up.
end_by=$(( $(date +%s) + deadline ))

# wait_for COMMAND...: polls COMMAND until it succeeds or the deadline has passed.
wait_for() {
  until "$@" >/dev/null 2>&1; do
    [ "$(date +%s)" -ge "$end_by" ] && return 1
    sleep 0.05
  done
}

# xdotool reads and matches window titles in the locale's character set: without a UTF-8 one (no LANG at all)
# a title such as "Tavrenix — Settings" is never found. Only the character set is set here; every test picks
# its own language.
if [ "$(locale charmap 2>/dev/null)" != "UTF-8" ]; then
  export LC_CTYPE=C.UTF-8
  [ -z "${LC_ALL:-}" ] || export LC_ALL=C.UTF-8
fi

Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x800x24 3>"$dir/display" 2>"$dir/xvfb.log" &
started+=($!)
wait_for test -s "$dir/display" || { echo "Xvfb did not start"; cat "$dir/xvfb.log"; exit 1; }
export DISPLAY=":$(head -n1 "$dir/display")"
export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR="$dir/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# A home of their own for every process of the test: openbox, GTK and dconf write there, not into the real one.
export HOME="$dir/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache" XDG_DATA_HOME="$HOME/.local/share" \
       XDG_STATE_HOME="$HOME/.local/state"
mkdir -m 700 "$HOME"

if [ "$atspi" = 1 ]; then
  dbus-daemon --session --nofork --nopidfile --address="unix:path=$dir/bus" >/dev/null 2>&1 &
  started+=($!)
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/bus"
  wait_for dbus-send --session --dest=org.freedesktop.DBus --print-reply / org.freedesktop.DBus.ListNames \
    || { echo "D-Bus session did not start"; exit 1; }
  # Toolkits join the AT-SPI bus only when it runs and accessibility is switched on.
  export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 GTK_A11Y=atspi NO_AT_BRIDGE=0
  wait_for dbus-send --session --dest=org.a11y.Bus --print-reply /org/a11y/bus org.a11y.Bus.GetAddress \
    || { echo "AT-SPI bus did not start"; exit 1; }
  dbus-send --session --dest=org.a11y.Bus --print-reply /org/a11y/bus org.freedesktop.DBus.Properties.Set \
    string:org.a11y.Status string:IsEnabled variant:boolean:true >/dev/null
else
  # Without a bus of their own, Qt programs would start a dbus-daemon that outlives the test.
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/no-bus"
fi

# wait_while_alive PID COMMAND...: like wait_for, but gives up at once when PID has ended.
wait_while_alive() {
  local pid=$1; shift
  until "$@" >/dev/null 2>&1; do
    kill -0 "$pid" 2>/dev/null || return 1
    [ "$(date +%s)" -ge "$end_by" ] && return 1
    sleep 0.05
  done
}

if [ "$wm" = 1 ]; then
  # A window manager that could not take the display yet (a busy machine) is started again, a few times.
  for attempt in 1 2 3; do
    openbox --sm-disable >"$dir/openbox.log" 2>&1 &
    started+=($!)
    wait_while_alive $! sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' && break
    [ "$attempt" = 3 ] && { echo "openbox did not start"; cat "$dir/openbox.log"; exit 1; }
    sleep 1
  done
fi

if [ "$tray" = 1 ]; then
  trayer --edge top --align right --widthtype request --height 24 >"$dir/trayer.log" 2>&1 &
  started+=($!)
  wait_for xdotool search --classname trayer || { echo "trayer did not start"; exit 1; }
fi

left=$(( end_by - $(date +%s) ))
[ "$left" -gt 0 ] || { echo "no time left after start-up"; exit 1; }
timeout --kill-after=5 "$left" "$@" &
started+=($!)
wait $!
status=$?
[ "$status" = 124 ] && echo "stopped after ${deadline}s"
exit "$status"
