#!/usr/bin/env bash
# The benchmarks of the tray process and the renderer, run by hand (never by ctest):
#   bash bench/bench.sh [BUILD_DIR] [PAIRS]
# 1. Rendering: a 100 KB Markdown document and 1 MB of JSON, median of one render, against node running
#    highlight.js and marked the same way.
# 2. Idle: exec to tray icon, and 10 s after start the resident and proportional memory, threads and shared
#    libraries, then the CPU time and context switches per key typed into another window, against a minimal
#    Qt tray icon program, pair by pair.
# 3. One result: the process tree before, with the result window open, and after the viewer ended.
# 4. A script preset: its first run in a new process (the script helper starting), then a warm run.
# 5. The main road: a preset key, held as a person holds it, until the selection of a GTK field is replaced,
#    through the accessibility interface and through the clipboard, as a ratio to typing one character there.
# 6. Typing in other applications: 500 letters into a GTK and a Qt field without the tray, with it idle, and a
#    few seconds after it read the field, as ratios to typing without it.
# 7. A summary: each figure of the above that has a goal, ours against its baseline, the ratio and the goal.
# Needs Xvfb, trayer, openbox, xdotool, xev and node.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=$(cd "${1:-$root/build}" && pwd)
pairs=${2:-6}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The web engine refuses to run as root with its sandbox on.
[ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1

node -e '
let out = "", i = 0;
while (out.length < 100 * 1024) {
  out += `## Section ${i}\n\nSome *emphasis* and **strong** text with \`inline code\` and a [link](https://example.com/${i}).\n\n` +
    `- item one\n- item two with _words_\n- item three\n\n> a quote line ${i}\n\n` +
    "```js\nfunction f" + i + "(a, b) {\n  return a + b * " + i + "; // comment\n}\n```\n\n" +
    `| a | b |\n|---|---|\n| ${i} | x |\n\n`;
  i++;
}
process.stdout.write(out);' > "$work/result.md"
node -e '
const items = [];
for (let i = 0; JSON.stringify(items, null, 2).length < 1000 * 1024; i += 50)
  for (let j = 0; j < 50; j++)
    items.push({ id: i + j, name: "item " + (i + j), tags: ["a", "b"], nested: { ok: j % 2 == 0, value: j * 1.5, text: "lorem ipsum" } });
process.stdout.write(JSON.stringify(items, null, 2));' > "$work/result.json"

echo "== Rendering: median ms of one render (5 runs after a warm-up)"
printf '%-10s %10s %10s %8s\n' input ours node ratio
for kind in markdown json; do
  file=$work/result.md
  [ "$kind" = json ] && file=$work/result.json
  ours=$("$build/bench/tvx_bench_render" "$file" "$kind" 5)
  theirs=$(node "$here/render-node.js" "$build/resources" "$file" "$kind" 5)
  printf '%-10s %10s %10s %8s\n' "$kind" "$ours" "$theirs" "$(echo "scale=2; $ours / $theirs" | bc)"
done

echo "== Idle: $pairs pairs (exec to tray icon ms; 10 s after start: RSS and PSS KB, threads, shared libraries;"
echo "   then CPU microseconds and context switches per key while letters are typed into another window)"
"$root/tests/support/run-under-xvfb.sh" --deadline $(( pairs * 40 + 60 )) --wm --tray -- \
  bash "$here/idle.sh" "$pairs" "$build/src/app/tavrenix" "$build/bench/tvx_bench_minimal_tray" > "$work/idle.txt"
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# column COLUMN PROGRAM: the median of one column of a program's runs.
column() { awk -v p="$2" -v c="$1" '$1 == p { print $c }' "$work/idle.txt" | median; }
printf '%-24s %8s %8s %8s %8s %5s %7s %9s\n' program "tray ms" "RSS KB" "PSS KB" threads libs "µs/key" "cs/key"
for program in tavrenix tvx_bench_minimal_tray; do
  printf '%-24s' "$program"
  for c in 2 3 4 5 6 7 8; do printf ' %8s' "$(column "$c" "$program")"; done
  echo
done
# The ratios pair by pair, so that a comparison holds while the machine's speed drifts.
paste <(awk '$1 == "tavrenix"' "$work/idle.txt") <(awk '$1 == "tvx_bench_minimal_tray"' "$work/idle.txt") |
  awk '{ print $2 / $10, $3 / $11, $4 / $12 }' > "$work/ratios.txt"
ratio() { awk -v c="$1" '{ print $c }' "$work/ratios.txt" | median; }
echo "ratios, median of the pairs: tray-time $(ratio 1), RSS $(ratio 2), PSS $(ratio 3)"

echo "== One result through the viewer (its window closed, then the viewer ends a minute later)"
"$root/tests/support/run-under-xvfb.sh" --deadline 300 --wm -- \
  "$build/bench/tvx_bench_viewer" "$build/src/app/tavrenix-viewer" "$work/result.md"

echo "== A script preset on 10 KB of text: the first run of a new process, then the median of 20 warm runs"
"$build/bench/tvx_bench_script" 21

echo "== The main road: key to replaced text, median of 6 runs each, against typing one character"
"$root/tests/support/run-under-xvfb.sh" --deadline 600 --wm --atspi --tray -- \
  "$build/bench/tvx_bench_mainroad" 2>/dev/null | grep -E 'floor|first|later|read through' | tee "$work/mainroad.txt"

echo "== Typing in other applications: 500 letters, median of 5 rounds (ratio to no tray taken round by round)"
"$root/tests/support/run-under-xvfb.sh" --deadline 900 --wm --atspi --tray -- \
  "$build/bench/tvx_bench_typing" 2>/dev/null | grep -E '^typing' | tee "$work/typing.txt"

# road NAME: the milliseconds of one main-road figure.
road() { awk -v n="$1" 'index($0, n) == 1 && match($0, /[0-9.]+ ms/) { print substr($0, RSTART, RLENGTH - 3) }' "$work/mainroad.txt"; }
echo
echo "== Summary: each figure against its goal, all from this run"
printf '%-66s %10s %10s %7s %9s %4s\n' figure ours baseline ratio goal met
# row FIGURE OURS BASELINE RATIO GOAL [MEASURED]: met when MEASURED (the ratio unless given) is within GOAL.
row() {
  local measured=${6:-$4} limit=${5#<= }
  printf '%-66s %10s %10s %7s %9s %4s\n' "$1" "$2" "$3" "$4" "$5" \
    "$(awk -v m="${measured%% *}" -v l="${limit%%[x ]*}" 'BEGIN { print (m ~ /^[0-9.]+/ && m + 0 <= l + 0) ? "yes" : "no" }')"
}
# over A B: A / B as a ratio, or "-" without a baseline to divide by.
over() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2fx", a / b; else print "-" }'; }
floor=$(road "typing floor")
for figure in "accessibility, later runs:2" "accessibility, first run in an application:2" \
              "clipboard, later runs:3" "clipboard, first run:3"; do
  name=${figure%:*}
  ours=$(road "$name")
  row "key to replaced text, $name" "$ours ms" "$floor ms" "$(over "$ours" "$floor")" "<= ${figure##*:}x"
done
# typing TOOLKIT HOW: the milliseconds and the ratio to no tray of one typing figure.
typing() { awk -v t="$1 field, $2 " 'index($0, t) { print $(NF - 11), $(NF - 1) }' "$work/typing.txt"; }
for toolkit in GTK Qt; do
  without=$(typing "$toolkit" "without the tray" | cut -d' ' -f1)
  for how in "tray idle" "a few seconds after a read"; do
    set -- $(typing "$toolkit" "$how")
    row "typing 500 letters into a $toolkit field, $how" "${1:-?} ms" "$without ms" "${2:-?}" "<= 1.1x"
  done
done
row "exec to tray icon" "$(column 2 tavrenix) ms" "$(column 2 tvx_bench_minimal_tray) ms" "$(over "$(ratio 1)" 1)" "<= 1.5x"
row "idle RSS" "$(column 3 tavrenix) KB" "$(column 3 tvx_bench_minimal_tray) KB" "$(over "$(ratio 2)" 1)" "<= 1.5x"
row "idle PSS" "$(column 4 tavrenix) KB" "$(column 4 tvx_bench_minimal_tray) KB" "$(over "$(ratio 3)" 1)" "<= 2x"
# The per-key goal is a time of its own, not a ratio.
cpu=$(column 7 tavrenix)
row "app CPU per typed key ($(column 8 tavrenix) switches)" "$cpu µs" "$(column 7 tvx_bench_minimal_tray) µs" \
  "$(over "$cpu" "$(column 7 tvx_bench_minimal_tray)")" "<= 30 µs" "$cpu"
