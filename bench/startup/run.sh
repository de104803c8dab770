#!/usr/bin/env bash
# Start-up: time from exec to the page's first call, our host against the
# smallest WebKitGTK host showing the same page, alternating, under one Xvfb.
# Usage: bench/startup/run.sh [build dir of the test build] [rounds] [page folder]
# The page folder is what the baseline serves (default ui/dist-demo, the page
# the test build embeds); give the one a build was made from when timing a
# build kept aside.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${1:-build/test}
ROUNDS=${2:-30}
PAGE=${3:-ui/dist-demo}
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"; [ -n "${XVFB_PID:-}" ] && kill $XVFB_PID 2>/dev/null || true' EXIT
cc -O2 -o "$OUT/baseline" bench/startup/baseline_host.c $(pkg-config --cflags --libs webkit2gtk-4.1 gtk+-3.0)
# Xvfb picks a free display and writes its number once it accepts clients, so
# the run neither collides with another display nor races a slow start. An X
# server resets itself when its last client leaves, and a client connecting
# while it does is refused ("cannot open display"): one start in 30 to 60 when
# they follow each other as here. -noreset keeps it up between the runs.
exec 3> "$OUT/display"
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1400x900x24 >/dev/null 2>&1 & XVFB_PID=$!
exec 3>&-
for _ in $(seq 600); do
  [ -s "$OUT/display" ] && break
  kill -0 $XVFB_PID 2>/dev/null || { echo "Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
[ -s "$OUT/display" ] || { echo "Xvfb did not become ready in 60 s" >&2; exit 1; }
export DISPLAY=:$(tr -d '[:space:]' < "$OUT/display") NO_AT_BRIDGE=1 HOME=$OUT XDG_DATA_HOME=$OUT/data XDG_CACHE_HOME=$OUT/cache
# hyperfine times each whole process, exec to exit at the page's first call,
# in blocks that alternate ours and the baseline, so a change of load on the
# machine falls on both. Short blocks (three runs of each) keep the two sides
# of a block close in time: with five, a burst of load on the shared machine
# fell on one side of a block often enough to move the median by 5 %.
ours="env DW_EXIT_ON_FIRST_CALL=1 timeout 30 $BUILD/driftwell"
base="timeout 30 $OUT/baseline $PAGE"
BLOCKS=$(( (ROUNDS + 2) / 3 ))
for b in $(seq $BLOCKS); do
  hyperfine --shell=none --style none --warmup 1 --runs $(( (ROUNDS + BLOCKS - 1) / BLOCKS )) \
    --export-json "$OUT/block$b.json" -n ours "$ours" -n baseline "$base" >/dev/null \
    || { echo "a start-up did not reach its first call (see: $ours / $base)" >&2; exit 1; }
done
node - "$OUT"/block*.json <<'JS'
const fs = require('fs');
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); const m = s.length >> 1; return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2; };
const blocks = process.argv.slice(2).map((f) => Object.fromEntries(JSON.parse(fs.readFileSync(f, 'utf8')).results.map((r) => [r.command, r.times])));
const all = (name) => blocks.flatMap((b) => b[name]);
const ratios = blocks.map((b) => median(b.ours) / median(b.baseline)).sort((a, b) => a - b);
const ms = (s) => (s * 1000).toFixed(1);
console.log(`start-up to first page call (${all('ours').length} runs each): ours median ${ms(median(all('ours')))} ms, baseline median ${ms(median(all('baseline')))} ms`);
console.log(`ratio ours/baseline: median of ${ratios.length} blocks ${median(ratios).toFixed(3)} (min ${ratios[0].toFixed(3)}, max ${ratios[ratios.length - 1].toFixed(3)}; goal <= 1.05)`);
JS
