#!/usr/bin/env bash
# The benchmarks of the tray process and the renderer, run by hand (never by ctest):
#   bash bench/bench.sh [BUILD_DIR] [PAIRS]
# 1. Rendering: a 100 KB Markdown document and 1 MB of JSON, median of one render, against node running
#    highlight.js and marked the same way.
# 2. Idle: exec to tray icon, and 10 s after start the resident memory, threads and shared libraries,
#    against a minimal Qt tray icon program, pair by pair.
# 3. One result: the process tree before, with the result window open, and after the viewer ended.
# 4. A script preset: its first run in a new process (the script helper starting), then a warm run.
# 5. The main road: a preset key, held as a person holds it, until the selection of a GTK field is replaced,
#    through the accessibility interface and through the clipboard, as a ratio to typing one character there.
# Needs Xvfb, trayer, openbox, xdotool and node.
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

echo "== Idle: $pairs pairs (exec to tray icon ms, then 10 s after start: RSS KB, threads, shared libraries)"
"$root/tests/support/run-under-xvfb.sh" --deadline $(( pairs * 30 + 60 )) --tray -- \
  bash "$here/idle.sh" "$pairs" "$build/src/app/tavrenix" "$build/bench/tvx_bench_minimal_tray" > "$work/idle.txt"
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
printf '%-24s %10s %10s %8s %6s\n' program "tray ms" "RSS KB" threads libs
for program in tavrenix tvx_bench_minimal_tray; do
  printf '%-24s' "$program"
  for column in 2 3 4 5; do
    printf ' %10s' "$(awk -v p="$program" -v c="$column" '$1 == p { print $c }' "$work/idle.txt" | median)"
  done
  echo
done
echo "ratios, median of the pairs:"
paste <(awk '$1 == "tavrenix"' "$work/idle.txt") <(awk '$1 == "tvx_bench_minimal_tray"' "$work/idle.txt") |
  awk '{ print $2 / $7, $3 / $8, $4 / $9 }' > "$work/ratios.txt"
for column in 1 2 3; do
  printf '  %-16s %s\n' "$(echo "tray-time RSS threads" | cut -d' ' -f$column)" \
    "$(awk -v c="$column" '{ print $c }' "$work/ratios.txt" | median)"
done

echo "== One result through the viewer (its window closed, then the viewer ends a minute later)"
"$root/tests/support/run-under-xvfb.sh" --deadline 300 --wm -- \
  "$build/bench/tvx_bench_viewer" "$build/src/app/tavrenix-viewer" "$work/result.md"

echo "== A script preset on 10 KB of text: the first run of a new process, then the median of 20 warm runs"
"$build/bench/tvx_bench_script" 21

echo "== The main road: key to replaced text, median of 6 runs each, against typing one character"
"$root/tests/support/run-under-xvfb.sh" --deadline 600 --wm --atspi --tray -- \
  "$build/bench/tvx_bench_mainroad" 2>/dev/null | grep -E 'floor|first|later'
