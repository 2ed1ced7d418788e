#!/usr/bin/env bash
# Runs inside an X session with a tray host and a window manager (see bench.sh): starts each program in turn, PAIRS times, and
# prints for each run the time from exec to its first visible window (the tray icon); 10 s after start its
# resident and proportional memory, thread count and shared libraries mapped; then, while KEYS letters are
# typed (xdotool, 12 ms apart), the CPU time it spent and the context switches of all its threads, per key.
#   idle.sh PAIRS PROGRAM...
# Output, one line a run: NAME TRAY_MS RSS_KB PSS_KB THREADS LIBS CPU_US_PER_KEY SWITCHES_PER_KEY
set -u
pairs=$1; shift
keys=${IDLE_KEYS:-200}

now_ms() { date +%s%3N; }

# Nanoseconds on a CPU and context switches, summed over the threads of PID.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { print s + 0 }'; }
switches() {
  cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^(non)?voluntary_ctxt_switches:/ { s += $2 } END { print s + 0 }'
}

measure() {
  local program=$1 home pid start shown=-1 rss pss threads libs cpu0 sw0 cpu1 sw1
  home=$(mktemp -d)
  # A finished setup (a server of the user's own, which needs no key), so that what is measured is the tray
  # alone and not the walkthrough that a fresh home opens.
  mkdir -p "$home/.config/Tavrenix"
  echo '{"providers": [{"id": "own", "kind": "openai-compatible", "name": "Own server", "enabled": true,
    "baseURL": "http://127.0.0.1:9/v1", "model": "local"}]}' > "$home/.config/Tavrenix/providers.json"
  start=$(now_ms)
  HOME=$home XDG_CONFIG_HOME=$home/.config "$program" >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 600); do
    if xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1; then shown=$(( $(now_ms) - start )); break; fi
    sleep 0.01
  done
  while [ $(( $(now_ms) - start )) -lt 10000 ]; do sleep 0.1; done
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")
  pss=$(awk '/^Pss:/ {print $2}' "/proc/$pid/smaps_rollup")
  threads=$(awk '/^Threads:/ {print $2}' "/proc/$pid/status")
  libs=$(awk '$6 ~ /\.so/ {print $6}' "/proc/$pid/maps" | sort -u | wc -l)
  # Plain letters, as a person types them into another window; none of them is a shortcut.
  xdotool windowactivate --sync "$target" 2>/dev/null
  cpu0=$(cpu_ns "$pid"); sw0=$(switches "$pid")
  xdotool type --delay 12 "$(yes thequickbrownfoxjumpsoverthelazydog | tr -d '\n' | head -c "$keys")"
  # Let the last keys reach the program before reading its counters again.
  sleep 0.5
  cpu1=$(cpu_ns "$pid"); sw1=$(switches "$pid")
  kill "$pid"; wait "$pid" 2>/dev/null
  rm -rf "$home"
  echo "$(basename "$program") $shown $rss $pss $threads $libs" \
    "$(awk -v a="$cpu0" -v b="$cpu1" -v k="$keys" 'BEGIN { printf "%.1f", (b - a) / 1000 / k }')" \
    "$(awk -v a="$sw0" -v b="$sw1" -v k="$keys" 'BEGIN { printf "%.2f", (b - a) / k }')"
}

# The window the letters are typed into.
xev -geometry 400x300+0+0 >/dev/null 2>&1 &
target_pid=$!
trap 'kill "$target_pid" 2>/dev/null' EXIT
target=$(xdotool search --sync --onlyvisible --name "^Event Tester$" | head -1)

for _ in $(seq "$pairs"); do
  for program in "$@"; do measure "$program"; done
done
