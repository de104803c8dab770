#!/usr/bin/env bash
# Start-up: time from exec to the page's first call, our host against the
# smallest WebKitGTK host showing the same page, alternating, under one Xvfb.
# Usage: bench/startup/run.sh [build dir of the test build] [rounds]
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${1:-build/test}
ROUNDS=${2:-15}
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"; [ -n "${XVFB_PID:-}" ] && kill $XVFB_PID 2>/dev/null || true' EXIT
cc -O2 -o "$OUT/baseline" bench/startup/baseline_host.c $(pkg-config --cflags --libs webkit2gtk-4.1 gtk+-3.0)
# Xvfb picks a free display and writes its number once it accepts clients, so
# the run neither collides with another display nor races a slow start.
exec 3> "$OUT/display"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1400x900x24 >/dev/null 2>&1 & XVFB_PID=$!
exec 3>&-
for _ in $(seq 600); do
  [ -s "$OUT/display" ] && break
  kill -0 $XVFB_PID 2>/dev/null || { echo "Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
[ -s "$OUT/display" ] || { echo "Xvfb did not become ready in 60 s" >&2; exit 1; }
export DISPLAY=:$(tr -d '[:space:]' < "$OUT/display") NO_AT_BRIDGE=1 HOME=$OUT XDG_DATA_HOME=$OUT/data XDG_CACHE_HOME=$OUT/cache
ours() { DW_EXIT_ON_FIRST_CALL=1 timeout 30 "$BUILD/driftwell" >/dev/null 2>&1 || { echo "our host did not reach its first call" >&2; exit 1; }; }
base() { timeout 30 "$OUT/baseline" ui/dist-demo >/dev/null 2>&1 || { echo "baseline did not reach its first call" >&2; exit 1; }; }
now() { date +%s%N; }
ours; base  # warm the caches
for i in $(seq "$ROUNDS"); do
  t0=$(now); ours; t1=$(now); base; t2=$(now)
  echo "$(( (t1 - t0) / 1000 )) $(( (t2 - t1) / 1000 ))"
done > "$OUT/times"
python3 - "$OUT/times" <<'PY'
import statistics, sys
rows = [tuple(map(int, l.split())) for l in open(sys.argv[1]) if l.strip()]
ours = [r[0] for r in rows]; base = [r[1] for r in rows]
ratios = sorted(a / b for a, b in rows)
print(f"start-up to first page call: ours median {statistics.median(ours)/1000:.1f} ms, "
      f"baseline median {statistics.median(base)/1000:.1f} ms")
print(f"ratio ours/baseline: median {statistics.median(ratios):.3f} (min {ratios[0]:.3f}, max {ratios[-1]:.3f}; goal <= 1.15)")
PY
