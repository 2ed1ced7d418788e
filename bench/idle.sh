#!/usr/bin/env bash
# Runs inside an X session with a tray host (see bench.sh): starts each program in turn, PAIRS times, and
# prints for each run the time from exec to its first visible window (the tray icon), and 10 s after start
# its resident memory, thread count and shared libraries mapped.   idle.sh PAIRS PROGRAM...
set -u
pairs=$1; shift

now_ms() { date +%s%3N; }

measure() {
  local program=$1 home pid start shown=-1 rss threads libs
  home=$(mktemp -d)
  start=$(now_ms)
  HOME=$home XDG_CONFIG_HOME=$home/.config "$program" >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 600); do
    if xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1; then shown=$(( $(now_ms) - start )); break; fi
    sleep 0.01
  done
  while [ $(( $(now_ms) - start )) -lt 10000 ]; do sleep 0.1; done
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")
  threads=$(awk '/^Threads:/ {print $2}' "/proc/$pid/status")
  libs=$(awk '$6 ~ /\.so/ {print $6}' "/proc/$pid/maps" | sort -u | wc -l)
  kill "$pid"; wait "$pid" 2>/dev/null
  rm -rf "$home"
  echo "$(basename "$program") $shown $rss $threads $libs"
}

for _ in $(seq "$pairs"); do
  for program in "$@"; do measure "$program"; done
done
